// The compositor's hotkey road as a sway user meets it: sway's own key
// binding runs `dantrel --hotkey press` and `--release`, the real instance
// records while the chord is held, and the text lands in the native window
// that had the focus: the generated model hears " hello", which the
// clean-up makes "Hello.".
#include "Support/EventLoopWait.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "Support/X11WindowProbe.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;

const QString pillTitle = QStringLiteral("Recording display");
const QString targetAppId = QStringLiteral("org.dantrel.WaylandTestTarget");

TEST(CompositorHotkeyEndToEndTest, HoldingTheBoundChordDictatesIntoTheFocusedNativeWindow) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    const SwayHotkeySession session;
    if (session.bindingsCannotReachTheInstance()) {
        GTEST_SKIP() << session.failure().toStdString();
    }
    ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
    // The pill is looked for on the instance's X server.
    const ScopedEnvironmentVariable display("DISPLAY", session.displayName().toUtf8());
    WaylandTestTarget target(session.sway(), targetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    UserChordKeyboard keyboard(session.sway());
    ASSERT_TRUE(keyboard.isOpen());

    // Held past the hold threshold: push-to-talk records until the release.
    ASSERT_TRUE(keyboard.pressAltSpace());
    ASSERT_TRUE(session.waitForLog(SwayHotkeySession::recordingStartedLine))
        << session.log().toStdString();
    EXPECT_TRUE(X11WindowProbe::waitForMappedWindow(pillTitle, 10s).has_value())
        << "the press did not show the pill";
    runEventLoopUntil([] { return false; }, 1500ms);
    EXPECT_TRUE(target.keys().isEmpty()) << "the window saw the bound chord";
    ASSERT_TRUE(keyboard.releaseAltSpace());

    ASSERT_TRUE(target.waitForPastes(1, 30s)) << session.log().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
    EXPECT_EQ(target.keys(), QStringList{QStringLiteral("Ctrl+V")});
    EXPECT_EQ(session.log().count(SwayHotkeySession::recordingStartedLine), 1);
    EXPECT_FALSE(session.log().contains(QStringLiteral("Refusing the hotkey command")));
}

} // namespace
} // namespace dantrel::test
