#include "Support/ManualClock.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum PermissionStatus;

TEST(LinuxPermissionSystemTests, TheTestSessionGrantsEveryPermission) {
    LinuxPermissionSystem system;
    EXPECT_EQ(system.microphoneAuthorization(), MicrophoneAuthorization::authorized);
    EXPECT_TRUE(QCoro::waitFor(system.requestMicrophoneAccess()));
    EXPECT_TRUE(system.isAccessibilityTrusted());
    EXPECT_TRUE(system.isListenEventAccessGranted());
    EXPECT_TRUE(system.requestListenEventAccess());
    EXPECT_TRUE(system.isScreenCaptureAccessGranted());
    EXPECT_TRUE(system.requestScreenCaptureAccess());
}

TEST(LinuxPermissionSystemTests, ADisplayThatCannotBeReachedGrantsNoInputAccess) {
    LinuxPermissionSystem system(QStringLiteral(":64998"));
    EXPECT_FALSE(system.isAccessibilityTrusted());
    EXPECT_FALSE(system.isListenEventAccessGranted());
    system.promptForAccessibilityTrust();
    EXPECT_FALSE(system.requestListenEventAccess());
}

TEST(LinuxPermissionSystemTests, TheManagerPublishesTheRealAnswers) {
    QTemporaryDir folder;
    const auto defaults = std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    dantrel::test::ManualClock clock;
    const AppInstallContext installed(QStringLiteral("/usr/bin/dantrel"),
                                      QStringLiteral("/home/x"));
    PermissionsManager granting(defaults, installed, std::make_shared<LinuxPermissionSystem>(),
                                clock);
    EXPECT_EQ(granting.summary(), (PermissionSummary{granted, granted, granted}));
    EXPECT_EQ(granting.screenRecordingStatus(), granted);
    EXPECT_EQ(granting.checkRecordingReady(), std::nullopt);

    PermissionsManager withoutDisplay(
        defaults, installed, std::make_shared<LinuxPermissionSystem>(QStringLiteral(":64998")),
        clock);
    EXPECT_EQ(withoutDisplay.accessibilityStatus(), notDetermined);
    withoutDisplay.requestAccessibility();
    EXPECT_EQ(withoutDisplay.accessibilityStatus(), denied);
}

} // namespace
} // namespace velmora
