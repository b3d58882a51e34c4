/*
 * Checks which permissions a PermissionSummary reports as missing and how the distribution channel
 * changes that. The statuses are given by position as microphone, paste access and keyboard
 * access, so swapping two of them would still compile. A feature the channel does not offer counts
 * as ready whatever its permission says.
 */
#include "VelmoraCore/Permissions/PermissionSummary.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum PermissionStatus;

TEST(PermissionSummaryTests, OnTheDirectChannelEveryPermissionCounts) {
    const PermissionSummary nothing{denied, notDetermined, denied};
    EXPECT_EQ(nothing.missingPermissions(AppDistributionChannel::direct),
              QStringList({"Microphone", "Paste Access", "Keyboard Access"}));
    // Of the three missing permissions, only the microphone is required.
    EXPECT_EQ(nothing.missingRequiredPermissions(), QStringList({"Microphone"}));
    EXPECT_FALSE(nothing.isReadyForPaste(AppDistributionChannel::direct));
    EXPECT_FALSE(nothing.isReadyForGlobalHotkey(AppDistributionChannel::direct));
    EXPECT_FALSE(nothing.allPermissionsGranted(AppDistributionChannel::direct));

    const PermissionSummary microphoneOnly{granted, denied, notDetermined};
    EXPECT_TRUE(microphoneOnly.missingRequiredPermissions().isEmpty());
    EXPECT_EQ(microphoneOnly.missingPermissions(AppDistributionChannel::direct),
              QStringList({"Paste Access", "Keyboard Access"}));

    const PermissionSummary everything{granted, granted, granted};
    EXPECT_TRUE(everything.missingPermissions(AppDistributionChannel::direct).isEmpty());
    EXPECT_TRUE(everything.allPermissionsGranted(AppDistributionChannel::direct));
}

TEST(PermissionSummaryTests, APermissionWhoseFeatureTheChannelLacksIsNeverMissing) {
    // The app-store build offers paste but not the global hotkey event tap.
    const PermissionSummary summary{granted, denied, denied};
    // Keyboard access is denied too, but it is left out because this channel has no hotkey that
    // would need it.
    EXPECT_EQ(summary.missingRecommendedPermissions(AppDistributionChannel::appStore),
              QStringList({"Paste Access"}));
    EXPECT_TRUE(summary.isReadyForGlobalHotkey(AppDistributionChannel::appStore));
    EXPECT_FALSE(summary.allPermissionsGranted(AppDistributionChannel::appStore));

    // The restricted keyboard status does not stop allPermissionsGranted on this channel.
    const PermissionSummary pasteGranted{granted, granted, restricted};
    EXPECT_TRUE(pasteGranted.allPermissionsGranted(AppDistributionChannel::appStore));
}

TEST(PermissionSummaryTests, RestrictedAndUndeterminedMicrophonesAreMissingToo) {
    // The other two are granted, so the microphone is the only name that can be listed.
    for (const PermissionStatus status : {denied, notDetermined, restricted}) {
        EXPECT_EQ(PermissionSummary({status, granted, granted}).missingPermissions(),
                  QStringList({"Microphone"}))
            << caseName(status).toStdString();
    }
}

} // namespace
} // namespace velmora
