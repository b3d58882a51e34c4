/*
 * Checks that a meeting summary lists what live capture still lacks, microphone first, and is
 * ready exactly when that list is empty.
 */
#include "VelmoraCore/Permissions/MeetingPermissionSummary.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum PermissionStatus;

TEST(MeetingPermissionSummaryTests, ListsTheMicrophoneBeforeScreenRecording) {
    struct Case {
        PermissionStatus microphone;
        PermissionStatus screenRecording;
        QStringList missing;
    };
    // Denied, notDetermined and restricted all count as missing here. Screen recording is listed
    // under the name System Audio.
    const Case cases[] = {
        {granted, granted, {}},
        {denied, granted, {"Microphone"}},
        {granted, notDetermined, {"System Audio"}},
        {restricted, denied, {"Microphone", "System Audio"}},
    };
    for (const Case& testCase : cases) {
        const MeetingPermissionSummary summary{testCase.microphone, testCase.screenRecording};
        EXPECT_EQ(summary.missingLiveCapturePermissions(), testCase.missing);
        EXPECT_EQ(summary.isReadyForLiveCapture(), testCase.missing.isEmpty());
    }
}

} // namespace
} // namespace velmora
