/*
 * Follows one rule through the real parts on a private X server: windows are mapped, the running
 * applications are listed, a rule is stored under a listed identifier, and the mode is looked up
 * for the active window. The listing and the active window's context find the application's
 * identifier separately, and the rule applies only if both give the same one.
 */
#include "Support/EventLoopWait.h"
#include "Support/PrivateWindowManager.h"
#include "Support/PrivateXServer.h"
#include "Support/X11TestWindows.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Platform/X11/X11RunningApplications.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using dantrel::test::X11TestWindows;

// Handed to both the listing and the context source, so that the two agree on which process is
// their own.
constexpr qint32 ownProcess = 777;

// A rule made from what the application picker lists applies when a
// dictation starts in that application's window.
TEST(PerAppModeEndToEndTests, ARuleForAListedAppDecidesTheModeInItsWindow) {
    // The server comes first because the window manager and the windows connect to its display;
    // destruction in reverse order takes it down last.
    const dantrel::test::PrivateXServer server;
    const dantrel::test::PrivateWindowManager manager(server.displayName());
    const X11TestWindows windows(server.displayName());
    ASSERT_TRUE(windows.isOpen()) << "no private X server";
    ASSERT_TRUE(windows.waitForWindowManager(std::chrono::seconds(30)));
    const unsigned long editor =
        windows.map({"gnome-text-editor", "Gnome-text-editor", "org.gnome.TextEditor",
                     X11TestWindows::Type::normal, false, 4100, "Notes"});
    const unsigned long terminal = windows.map(
        {"xterm", "XTerm", std::nullopt, X11TestWindows::Type::normal, false, 4200, "shell"});
    // Windows appear in the client list some time after mapping. The applications are read just
    // once below, so both windows must be listed by then.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            const QList<unsigned long> clients = windows.clientList();
            return clients.contains(editor) && clients.contains(terminal);
        },
        std::chrono::seconds(30)));

    const QTemporaryDir folder;
    const auto store = std::make_shared<UserDefaultsStore>(
        folder.filePath(QStringLiteral("com.dantrel.direct.json")));
    store->setBoolean(AppPreferencesKeys::perAppModeEnabled, true);
    ModeManager modes(store, AppDistributionChannel::direct);
    // A custom mode with its own id, separate from the built-in mode of the same name; the checks
    // below compare ids.
    TranscriptionMode email = BuiltInModes::voice();
    email.id = QUuid::createUuid();
    email.name = QStringLiteral("Email");
    email.isBuiltIn = false;
    modes.addMode(email);

    // Searches only the temporary folder, which holds no desktop entries, so applications
    // installed on the machine cannot affect the result.
    DesktopEntryLookup entries({folder.path()});
    const QList<RunningAppRecord> listed = RunningAppCatalog::records(
        X11RunningApplications::read(server.displayName(), ownProcess), entries);
    // Without a desktop entry to name it, the application is expected under the last part of
    // org.gnome.TextEditor.
    const auto editorRecord =
        std::find_if(listed.begin(), listed.end(), [](const RunningAppRecord& record) {
            return record.name == QStringLiteral("TextEditor");
        });
    // Must stop the test here, as the next line dereferences the iterator.
    ASSERT_NE(editorRecord, listed.end());
    modes.setMode(email, editorRecord->bundleId);

    const auto system = std::make_shared<LinuxAccessibilityContextSystem>(server.displayName());
    const LiveAccessibilityContextSource source(system, ownProcess);
    // Reads the active window anew at each call. Without one, no identifier is passed and the
    // active mode is the answer.
    const auto modeForActiveWindow = [&] {
        const std::optional<ActiveWindowInfo> active = system->activeWindow();
        return modes.modeForCurrentApp(active ? source.applicationContext(*active).bundleIdentifier
                                              : std::nullopt);
    };
    // The window manager hands the focus over in its own time: the mode is
    // read until it settles on the expected one, or the wait ends.
    const auto modeInActiveWindow = [&](unsigned long window, const QUuid& expected) {
        windows.requestActivation(window);
        EXPECT_TRUE(runEventLoopUntil([&] { return windows.activeWindow() == window; },
                                      std::chrono::seconds(30)));
        // The result of this wait is not checked: if the mode never settles, the value returned
        // below is the wrong one and the caller's comparison fails.
        runEventLoopUntil([&] { return modeForActiveWindow().id == expected; },
                          std::chrono::seconds(10));
        return modeForActiveWindow();
    };

    EXPECT_EQ(modeInActiveWindow(editor, email.id).id, email.id);
    // The terminal has no rule, so it gets the active mode. Visiting it second shows that the
    // editor's mode does not stick.
    EXPECT_EQ(modeInActiveWindow(terminal, modes.activeMode().id).id, modes.activeMode().id);
    // If both were the same mode, the two checks above could not tell the rule from the fallback.
    EXPECT_NE(modes.activeMode().id, email.id);
}

} // namespace
} // namespace velmora
