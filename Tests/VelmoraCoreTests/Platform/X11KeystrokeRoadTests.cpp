/*
 * Sends synthetic keystrokes through the X11 road and compares them with what a focused window on
 * a private server logs. The tests cover the order of presses and releases, a layout change while
 * the road stays connected, and displays on which it must not be offered. Keys arrive
 * asynchronously, so each check first waits for the log to reach the expected length. The last
 * test concerns the question that decides whether such keystrokes can arrive: whether the focused
 * window belongs to X11, judged from the session's environment and the active window.
 */
#include "Support/Desktop/X11KeyboardSession.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateXServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/X11TestWindows.h"
#include "VelmoraCore/Platform/X11/X11FocusedWindow.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {
namespace x11KeystrokeRoadTests {

using dantrel::test::PrivateXServer;
using dantrel::test::runEventLoopUntil;
using dantrel::test::ScopedEnvironmentVariable;
using Outcome = KeystrokeRoad::Outcome;

// What the road answered to one send, once it answered.
std::optional<Outcome> sendThrough(X11KeystrokeRoad& road, SyntheticKeystroke keystroke) {
    // The callback writes into this local, which is returned as soon as send comes back. An answer
    // therefore counts only if it is given during send; otherwise the result is empty and matches
    // no outcome.
    std::optional<Outcome> answer;
    road.send(keystroke, [&](Outcome outcome) { answer = outcome; });
    return answer;
}

TEST(X11KeystrokeRoadTests, TypesEachKeystrokeIntoTheFocusedWindow) {
    const PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    test::X11KeyboardSession keyboard(server.displayName());
    ASSERT_TRUE(keyboard.isOpen());
    X11KeystrokeRoad road(server.displayName());
    EXPECT_EQ(road.kind(), KeystrokeRoadKind::x11Keystrokes);
    EXPECT_TRUE(road.isOffered());

    struct Case {
        SyntheticKeystroke keystroke;
        QStringList keys;
    };
    // Modifiers go down before the key and come up after it in reverse order, so none is left held
    // for the next keystroke.
    const Case cases[] = {
        {SyntheticKeystroke::controlV,
         {"press Control_L", "press v", "release v", "release Control_L"}},
        {SyntheticKeystroke::controlShiftV,
         {"press Control_L", "press Shift_L", "press v", "release v", "release Shift_L",
          "release Control_L"}},
        {SyntheticKeystroke::shiftInsert,
         {"press Shift_L", "press Insert", "release Insert", "release Shift_L"}},
        {SyntheticKeystroke::returnKey, {"press Return", "release Return"}},
    };
    // The log is never emptied, so this marks where the current case begins: 0, 4, 10 and 14 for
    // the four cases.
    qsizetype before = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.keys.join(u", ").toStdString());
        EXPECT_EQ(sendThrough(road, testCase.keystroke), Outcome::sent);
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return keyboard.received().size() >= before + testCase.keys.size(); }));
        // Compares everything from the mark to the end of the log, so a surplus key that has
        // already arrived fails the case too.
        EXPECT_EQ(keyboard.received().mid(before), testCase.keys);
        before = keyboard.received().size();
    }
}

// The road keeps its connection to the display: after a layout change it
// presses the keys that carry the keystroke's keys in the new layout (on a
// Dvorak layout V sits where an American keyboard has the full stop).
TEST(X11KeystrokeRoadTests, PressesTheKeysOfTheLayoutInUseAfterALayoutChange) {
    const PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    test::X11KeyboardSession keyboard(server.displayName());
    ASSERT_TRUE(keyboard.isOpen());
    X11KeystrokeRoad road(server.displayName());
    const QStringList pasteChord{"press Control_L", "press v", "release v", "release Control_L"};
    // The first paste makes the road use the American layout before the switch. Without it, the
    // road might meet the new layout first and the test would not cover a change.
    ASSERT_EQ(sendThrough(road, SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_TRUE(runEventLoopUntil([&] { return keyboard.received().size() >= 4; }));
    ASSERT_EQ(keyboard.received(), pasteChord);

    const int americanV = keyboard.keycodeOf("v");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("setxkbmap"),
                          {QStringLiteral("-display"), server.displayName(), QStringLiteral("us"),
                           QStringLiteral("-variant"), QStringLiteral("dvorak")}),
        0);
    // keycodeOf answers from the session's view of the layout, so that is refreshed on each pass
    // until v has moved to another key.
    ASSERT_TRUE(runEventLoopUntil([&] {
        keyboard.refreshLayout();
        return keyboard.keycodeOf("v") != americanV;
    }));

    EXPECT_TRUE(road.isOffered());
    EXPECT_EQ(sendThrough(road, SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_TRUE(runEventLoopUntil([&] { return keyboard.received().size() >= 8; }));
    // The first four entries belong to the paste before the switch; the next four must read the
    // same although v is now on a different key.
    EXPECT_EQ(keyboard.received().mid(4), pasteChord);
}

TEST(X11KeystrokeRoadTests, IsNotOfferedWithoutXTestOrADisplay) {
    const PrivateXServer withoutXTest({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(withoutXTest.isRunning());
    for (const QString& display : {withoutXTest.displayName(), QStringLiteral(":64999")}) {
        SCOPED_TRACE(display.toStdString());
        X11KeystrokeRoad road(display);
        EXPECT_FALSE(road.isOffered());
        // Sending is tried although the road is not offered: it must still answer, and with
        // unavailable, so a caller is not left waiting.
        EXPECT_EQ(sendThrough(road, SyntheticKeystroke::controlV), Outcome::unavailable);
    }
}

// XTest reaches X11 windows only: in a Wayland session they have the focus
// exactly while the compositor marks one of Xwayland's windows active.
TEST(X11KeystrokeRoadTests, TheFocusedWindowIsAnX11WindowOnlyWhileOneIsActive) {
    const PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    dantrel::test::X11TestWindows windows(server.displayName());
    ASSERT_TRUE(windows.isOpen());
    const unsigned long window = windows.makeWindow();
    // The session type stays x11 throughout, so the changes in the answers below come from
    // WAYLAND_DISPLAY and the active window.
    const ScopedEnvironmentVariable sessionType("XDG_SESSION_TYPE", QByteArray("x11"));

    {
        const ScopedEnvironmentVariable noWayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_TRUE(X11FocusedWindow::isX11Window(server.displayName()));
        // Without a Wayland display the answer is yes even for a server that cannot be reached, so
        // it does not rest on a connection.
        EXPECT_TRUE(X11FocusedWindow::isX11Window(QStringLiteral(":64999")));
    }
    const ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", QByteArray("wayland-7"));
    EXPECT_FALSE(X11FocusedWindow::isX11Window(server.displayName()));
    windows.activate(window);
    EXPECT_TRUE(X11FocusedWindow::isX11Window(server.displayName()));
    // Zero stands for no active window, which in a Wayland session means that the focus is not on
    // an X11 window.
    windows.activate(0);
    EXPECT_FALSE(X11FocusedWindow::isX11Window(server.displayName()));
    EXPECT_FALSE(X11FocusedWindow::isX11Window(QStringLiteral(":64999")));
}

} // namespace x11KeystrokeRoadTests
} // namespace
} // namespace velmora
