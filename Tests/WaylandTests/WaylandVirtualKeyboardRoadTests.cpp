/*
 * Sends real keystrokes through the virtual keyboard to windows on a headless sway and checks both
 * what the window received and what the road reported. A paste needs two steps in order: the text
 * goes on the clipboard, then the chord is sent and the window fetches the text. The other tests
 * take away one condition at a time, such as the focus, a usable keymap, a living or answering
 * compositor, or the keyboard protocol, and expect the outcome that fits. Tests that pause, kill
 * or configure sway start their own.
 */
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"

#include <gtest/gtest.h>

#include <optional>

namespace dantrel::test {
namespace WaylandVirtualKeyboardRoadTests {

using velmora::KeystrokeRoad;
using velmora::SyntheticKeystroke;
using velmora::WaylandActiveToplevelReader;
using velmora::WaylandConnection;
using velmora::WaylandDataControlPasteboard;
using velmora::WaylandKeymap;
using velmora::WaylandVirtualKeyboardRoad;
using Outcome = KeystrokeRoad::Outcome;

// The evdev code of the paste chord's V key.
constexpr quint32 roadTestVKey = 47;

// What send() reported, and how many times.
struct Completions {
    // A list rather than a single value, so an answer given twice is seen.
    QList<Outcome> outcomes;
};

// Sends keystroke and runs the event loop until the road has answered;
// the answers so far (exactly one, when the road keeps its word).
QList<Outcome> sendAndWait(KeystrokeRoad& road, SyntheticKeystroke keystroke) {
    // The callback shares ownership of the list, so an answer that comes after this function has
    // returned still has somewhere to go.
    auto completions = std::make_shared<Completions>();
    road.send(keystroke, [completions](Outcome outcome) { completions->outcomes.append(outcome); });
    // If no answer comes within five seconds the list stays empty, and the caller's comparison
    // with one outcome fails.
    runEventLoopUntil([&completions] { return !completions->outcomes.isEmpty(); },
                      std::chrono::seconds(5));
    // Long enough for a second answer to show up.
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    return completions->outcomes;
}

// Length is counted in UTF-16 units, where the emoji takes two. Whole lines are added until there
// are at least 10,000 units, then the text is cut to exactly that, and swapping the last unit
// keeps the length.
QString longText() {
    const QString line =
        QStringLiteral("Ten thousand characters, line after line, é ü ß 日本語 😀.\n");
    QString text;
    while (text.size() < 10'000) {
        text += line;
    }
    text.truncate(10'000);
    // Never end between the two halves of a surrogate pair.
    if (text.back().isHighSurrogate()) {
        text.back() = u'.';
    }
    return text;
}

} // namespace WaylandVirtualKeyboardRoadTests

using namespace WaylandVirtualKeyboardRoadTests;

class WaylandVirtualKeyboardRoadTest : public HeadlessSwayTest {};

TEST_F(WaylandVirtualKeyboardRoadTest, PastesEachTextByteForByteIntoTheFocusedNativeWindow) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    // On the same connection as the road: the compositor handles a client's requests in order, so
    // it knows the new text before it sees the chord.
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    ASSERT_TRUE(road.isOffered());
    EXPECT_EQ(road.kind(), velmora::KeystrokeRoadKind::waylandVirtualKeyboard);

    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"ASCII", QStringLiteral("Plain ASCII: the quick brown fox, 1 + 1 = 2!")},
        {"Latin letters with marks", QStringLiteral("é ü ß")},
        {"Japanese", QStringLiteral("日本語")},
        {"an emoji", QStringLiteral("😀")},
        {"a right-to-left line", QStringLiteral("שלום עולם, مرحبا بالعالم")},
        {"10,000 characters", longText()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        pasteboard.setString(testCase.text);
        // Taken before the keys go out, so the wait below is for this case's paste and cannot be
        // met by an earlier one.
        const qsizetype pastesBefore = target.pastes().size();
        EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});
        ASSERT_TRUE(target.waitForPastes(pastesBefore + 1)) << target.errors().toStdString();
        EXPECT_EQ(target.pastes().last(), testCase.text);
        EXPECT_EQ(target.pastes().last().toUtf8(), testCase.text.toUtf8());
    }
    // One Ctrl+V for each case and nothing else: no stray key and no repeated chord.
    EXPECT_EQ(target.keys(), QStringList(std::size(cases), QStringLiteral("Ctrl+V")));
}

// sway takes the keyboard focus from the focused window and gives it back
// when a keyboard joins its seat; keys sent with the new keyboard's keymap
// meet the window in the middle of that. The road's keyboard joins when the
// road is made, so a paste moves no focus.
TEST_F(WaylandVirtualKeyboardRoadTest, TheKeyboardJoinsTheSeatWithTheRoadNotWithTheFirstKeystroke) {
    // The protocol trace is switched on because this test counts the window's key presses in it.
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"),
                             /*actsAsTerminal=*/false, WaylandTestTarget::protocolTrace());
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    // Taken before the road exists, since the keyboard is expected to appear with the road's
    // construction and no keystroke has been sent by then.
    const qsizetype keyboardsBefore = sway().keyboardCount();
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());

    EXPECT_TRUE(runEventLoopUntil([&] { return sway().keyboardCount() == keyboardsBefore + 1; },
                                  std::chrono::seconds(5)))
        << "the road added no keyboard to the seat";
    // The keyboard's joining costs the window its focus once. That has to be over before the
    // paste, or it would be counted against it.
    ASSERT_TRUE(target.waitForKeyboardLeaves(1)) << target.errors().toStdString();
    const QString text = QStringLiteral("The first paste after the road was made");
    pasteboard.setString(text);
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});
    ASSERT_TRUE(target.waitForPastes(1)) << target.errors().toStdString();
    EXPECT_EQ(target.pastes().last(), text);
    // Waits until the V press has reached the window, so a focus loss caused by the paste would
    // already have been recorded before the count below.
    ASSERT_TRUE(target.waitForTracedPresses(roadTestVKey, 1));
    // Still the one loss from the keyboard's joining.
    EXPECT_EQ(target.keyboardLeaves(), 1) << "the paste took the keyboard focus from the window";
}

// The user's own chord moves the focus to the window on the left just
// before the compositor takes the road's keys (it reads the user's keyboard
// first: its keys were written first while the compositor stood still). The
// road cannot know where its keys went.
TEST_F(WaylandVirtualKeyboardRoadTest, AKeystrokeWhoseWindowLostTheFocusMeanwhileIsUnconfirmed) {
    HeadlessSway::Additions additions;
    // Mod1 is Alt, so Alt+Space moves the focus. The binding is the reason for a sway of its own,
    // and pausing it later leaves the suite's sway alone.
    additions.configuration = {QStringLiteral("bindsym Mod1+space focus left")};
    HeadlessSway ownSway(additions);
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    WaylandTestTarget left(ownSway, QStringLiteral("org.dantrel.LeftWindow"));
    ASSERT_TRUE(left.waitUntilFocused()) << left.errors().toStdString();
    // Opened second, this window lands to the right of the first and takes the focus, so "focus
    // left" leads back to the first.
    WaylandTestTarget right(ownSway, QStringLiteral("org.dantrel.RightWindow"));
    ASSERT_TRUE(right.waitUntilFocused()) << right.errors().toStdString();
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), ownSway.socketPath());
    ManualClock clock;
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    // Lets the road learn which window is active, and so notice a change of focus while its keys
    // are under way. The other tests in this suite leave it out.
    const auto toplevels =
        std::make_shared<WaylandActiveToplevelReader>(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog(), WaylandKeymap::pasteKeys(),
                                    toplevels);
    UserChordKeyboard user(ownSway);
    ASSERT_TRUE(user.isOpen());
    pasteboard.setString(QStringLiteral("meant for the window on the right"));
    // While the focus stays, the keystroke counts as sent.
    ASSERT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});
    ASSERT_TRUE(right.waitForPastes(1)) << right.errors().toStdString();

    // From here until resume() both keyboards' keys only pile up, which fixes their order without
    // a race.
    ownSway.pause();
    // A paused compositor cannot answer, so waiting for it here would not end.
    ASSERT_TRUE(user.tapAltSpaceWithoutWaiting());
    // sendAndWait would run its full time against the paused compositor; the send and the wait are
    // therefore split around resume().
    auto completions = std::make_shared<Completions>();
    road.send(SyntheticKeystroke::controlV,
              [completions](Outcome outcome) { completions->outcomes.append(outcome); });
    ownSway.resume();
    ASSERT_TRUE(runEventLoopUntil([&completions] { return !completions->outcomes.isEmpty(); },
                                  std::chrono::seconds(5)));
    // Neither sent nor failed fits: the compositor took the keys, but the window they were meant
    // for had lost the focus.
    EXPECT_EQ(completions->outcomes, QList{Outcome::unconfirmed});
    EXPECT_TRUE(left.waitUntilFocused());
    // Only the first paste from before the pause; the second chord did not reach this window.
    EXPECT_EQ(right.pastes().size(), 1);
}

TEST_F(WaylandVirtualKeyboardRoadTest, EachKeystrokeArrivesAsItsChord) {
    WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
    ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    pasteboard.setString(QStringLiteral("echo pasted into a terminal"));

    // Control+V comes last and Return in between, so the two pasting chords are followed by keys
    // that must arrive and paste nothing.
    for (const SyntheticKeystroke keystroke :
         {SyntheticKeystroke::controlShiftV, SyntheticKeystroke::shiftInsert,
          SyntheticKeystroke::returnKey, SyntheticKeystroke::controlV}) {
        EXPECT_EQ(sendAndWait(road, keystroke), QList{Outcome::sent});
    }
    ASSERT_TRUE(terminal.waitForKeys(4)) << terminal.errors().toStdString();
    EXPECT_EQ(terminal.keys(),
              (QStringList{QStringLiteral("Ctrl+Shift+V"), QStringLiteral("Shift+Ins"),
                           QStringLiteral("Return"), QStringLiteral("Ctrl+V")}));
    // The terminal pastes on its own chord and on Shift+Insert, not on Ctrl+V.
    ASSERT_TRUE(terminal.waitForPastes(2));
    // The clipboard was set once and read twice, by Ctrl+Shift+V and by Shift+Insert.
    EXPECT_EQ(terminal.pastes(), QStringList(2, QStringLiteral("echo pasted into a terminal")));
}

TEST_F(WaylandVirtualKeyboardRoadTest, AKeymapTheCompositorRefusesGivesFailed) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    // Only the text is broken; the keystrokes stay in place. The road therefore has events to
    // send, and it is the compositor that turns the keymap down.
    WaylandKeymap refused = WaylandKeymap::pasteKeys();
    refused.text = "xkb_keymap { this is no keymap";
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog(), refused);
    ASSERT_TRUE(road.isOffered());

    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
    // Refusing a keymap is a protocol error, and on Wayland that ends the whole connection, not
    // just the one request.
    EXPECT_EQ(connection->state(), WaylandConnection::State::dropped);
    // A keystroke on the dropped connection still has to be answered, and exactly once.
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
}

TEST_F(WaylandVirtualKeyboardRoadTest, AKeymapWithoutTheKeysGivesFailedWithNothingSent) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    // Unlike the refused keymap above, this one went through compile() and so has no keystrokes.
    // The road finds nothing to send and fails before the compositor is involved.
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog(),
                                    WaylandKeymap::compile("xkb_keymap { this is no keymap"));

    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::returnKey), QList{Outcome::failed});
    // The connection survives, which shows that the unusable text did not cause a protocol error.
    EXPECT_TRUE(connection->isConnected());
}

TEST_F(WaylandVirtualKeyboardRoadTest, ACompositorGoneDuringUseGivesFailedNotACrash) {
    HeadlessSway ownSway;
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), ownSway.socketPath());
    ManualClock clock;
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    pasteboard.setString(QStringLiteral("written before the compositor went"));
    // One successful keystroke first, so the compositor goes away while everything is in use and
    // not before it was set up.
    ASSERT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});

    ownSway.kill();
    // Setting text with no compositor left must return normally, although it can no longer be
    // offered to anyone.
    pasteboard.setString(QStringLiteral("written after it went"));
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::returnKey), QList{Outcome::failed});
    EXPECT_EQ(connection->state(), WaylandConnection::State::dropped);
    EXPECT_FALSE(road.isOffered());
    EXPECT_FALSE(pasteboard.ownsSelection());
    // The text set a moment ago is not handed back: without a connection the pasteboard has no
    // clipboard to speak for.
    EXPECT_EQ(pasteboard.string(), std::nullopt);
}

TEST_F(WaylandVirtualKeyboardRoadTest, ACompositorThatDoesNotAnswerInTimeGivesFailed) {
    HeadlessSway ownSway;
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), ownSway.socketPath());
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());

    // A paused compositor keeps its socket open, so no error shows up and only the road's own time
    // limit can end the wait.
    ownSway.pause();
    QList<Outcome> outcomes;
    road.send(SyntheticKeystroke::controlV,
              [&outcomes](Outcome outcome) { outcomes.append(outcome); });
    // One millisecond short of the limit on the manual clock: the road must still be waiting. The
    // step below then reaches the limit exactly.
    clock.advance(WaylandVirtualKeyboardRoad::confirmationTimeLimit - std::chrono::milliseconds(1));
    // Real time for an answer that came too early to be delivered, so the empty list means
    // something.
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(outcomes.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    runEventLoopUntil([&outcomes] { return !outcomes.isEmpty(); }, std::chrono::seconds(5));
    EXPECT_EQ(outcomes, QList{Outcome::failed});

    // The compositor's late answer changes nothing.
    ownSway.resume();
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    // Still a single entry: once the time limit has answered, the confirmation that arrives late
    // must not call back again.
    EXPECT_EQ(outcomes, QList{Outcome::failed});
}

TEST_F(WaylandVirtualKeyboardRoadTest, ACompositorWithoutVirtualKeyboardsGivesUnavailable) {
    const BareWaylandCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath());
    ASSERT_TRUE(connection->isConnected());
    // The seat is there, so the missing virtual keyboard protocol is what makes the road unusable.
    ASSERT_TRUE(connection->hasSeat());
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());

    EXPECT_FALSE(road.isOffered());
    // The connection is up, so the answer is unavailable; on a dropped connection isOffered() is
    // false as well, but the answer there is failed.
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::unavailable});
}

} // namespace dantrel::test
