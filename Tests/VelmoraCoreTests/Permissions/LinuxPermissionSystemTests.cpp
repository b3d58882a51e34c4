/*
 * Runs the Linux permission system on the desktop that LinuxDesktopAccess builds, first alone and
 * then behind a PermissionsManager. The default desktop is expected to grant everything, so those
 * tests depend on the session they run in, while a display that cannot be reached must lead to
 * refusals. The last test removes one part of the desktop at a time and expects the constructor to
 * throw.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velmora {
namespace {

using enum PermissionStatus;

TEST(LinuxPermissionSystemTests, TheTestSessionGrantsEveryPermission) {
    LinuxPermissionSystem system(LinuxDesktopAccess::make());
    EXPECT_EQ(system.microphoneAuthorization(), MicrophoneAuthorization::authorized);
    EXPECT_TRUE(QCoro::waitFor(system.requestMicrophoneAccess()));
    EXPECT_TRUE(system.isAccessibilityTrusted());
    EXPECT_TRUE(system.isListenEventAccessGranted());
    EXPECT_TRUE(system.requestListenEventAccess());
    EXPECT_TRUE(system.isScreenCaptureAccessGranted());
    EXPECT_TRUE(system.requestScreenCaptureAccess());
}

TEST(LinuxPermissionSystemTests, ADisplayThatCannotBeReachedGrantsNoInputAccess) {
    // This names local X display number 64998; the test counts on no server listening there.
    LinuxPermissionSystem system(LinuxDesktopAccess::make(QStringLiteral(":64998")));
    EXPECT_FALSE(system.isAccessibilityTrusted());
    EXPECT_FALSE(system.isListenEventAccessGranted());
    // Prompting has to return normally without a display, and the request after it still answers
    // false.
    system.promptForAccessibilityTrust();
    EXPECT_FALSE(system.requestListenEventAccess());
}

TEST(LinuxPermissionSystemTests, TheManagerPublishesTheRealAnswers) {
    QTemporaryDir folder;
    const auto defaults = std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    dantrel::test::ManualClock clock;
    const AppInstallContext installed(QStringLiteral("/usr/bin/dantrel"),
                                      QStringLiteral("/home/x"));
    PermissionsManager granting(defaults, installed,
                                std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make()),
                                clock);
    EXPECT_EQ(granting.summary(), (PermissionSummary{granted, granted, granted}));
    EXPECT_EQ(granting.screenRecordingStatus(), granted);
    EXPECT_EQ(granting.checkRecordingReady(), std::nullopt);

    PermissionsManager withoutDisplay(
        defaults, installed,
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make(QStringLiteral(":64998"))),
        clock);
    // A refusal with no remembered prompt reads notDetermined. The request leaves that memory
    // behind, so the same refusal reads denied afterwards.
    EXPECT_EQ(withoutDisplay.accessibilityStatus(), notDetermined);
    withoutDisplay.requestAccessibility();
    EXPECT_EQ(withoutDisplay.accessibilityStatus(), denied);
}

TEST(LinuxPermissionSystemTests, ADesktopWithoutOneOfItsWatchesIsRefused) {
    struct Case {
        const char* name;
        void (*leaveOut)(DesktopAccess&);
    };
    const Case cases[] = {
        {"display watch",
         [](DesktopAccess& desktop) {
             desktop.display.reset();
         }},
        {"sound server watch",
         [](DesktopAccess& desktop) {
             desktop.soundServer.reset();
         }},
        {"default source probe",
         [](DesktopAccess& desktop) {
             desktop.openDefaultSource = {};
         }},
    };
    for (const Case& testCase : cases) {
        // Each case starts from a complete desktop, so exactly one part is absent when the system
        // is built.
        DesktopAccess desktop = LinuxDesktopAccess::make();
        testCase.leaveOut(desktop);
        try {
            const LinuxPermissionSystem system(std::move(desktop));
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << testCase.name << ": built without it";
        } catch (const std::logic_error& error) {
            // The case name doubles as the end of the message, as in "LinuxPermissionSystem was
            // built without its display watch", so the names must match the thrown text word for
            // word.
            EXPECT_EQ(std::string(error.what()),
                      std::string("LinuxPermissionSystem was built without its ") + testCase.name);
        }
    }
}

} // namespace
} // namespace velmora
