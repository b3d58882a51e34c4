#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"

#include <gtest/gtest.h>

#include <optional>

namespace dantrel::test {
namespace WaylandVirtualKeyboardRoadTests {

using velmora::KeystrokeRoad;
using velmora::SyntheticKeystroke;
using velmora::WaylandConnection;
using velmora::WaylandDataControlPasteboard;
using velmora::WaylandKeymap;
using velmora::WaylandVirtualKeyboardRoad;
using Outcome = KeystrokeRoad::Outcome;

// What send() reported, and how many times.
struct Completions {
    QList<Outcome> outcomes;
};

// Sends keystroke and runs the event loop until the road has answered;
// the answers so far (exactly one, when the road keeps its word).
QList<Outcome> sendAndWait(KeystrokeRoad& road, SyntheticKeystroke keystroke) {
    auto completions = std::make_shared<Completions>();
    road.send(keystroke, [completions](Outcome outcome) { completions->outcomes.append(outcome); });
    runEventLoopUntil([&completions] { return !completions->outcomes.isEmpty(); },
                      std::chrono::seconds(5));
    // Long enough for a second answer to show up.
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    return completions->outcomes;
}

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
        const qsizetype pastesBefore = target.pastes().size();
        EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});
        ASSERT_TRUE(target.waitForPastes(pastesBefore + 1)) << target.errors().toStdString();
        EXPECT_EQ(target.pastes().last(), testCase.text);
        EXPECT_EQ(target.pastes().last().toUtf8(), testCase.text.toUtf8());
    }
    EXPECT_EQ(target.keys(), QStringList(std::size(cases), QStringLiteral("Ctrl+V")));
}

TEST_F(WaylandVirtualKeyboardRoadTest, EachKeystrokeArrivesAsItsChord) {
    WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
    ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    pasteboard.setString(QStringLiteral("echo pasted into a terminal"));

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
    EXPECT_EQ(terminal.pastes(), QStringList(2, QStringLiteral("echo pasted into a terminal")));
}

TEST_F(WaylandVirtualKeyboardRoadTest, AKeymapTheCompositorRefusesGivesFailed) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    WaylandKeymap refused = WaylandKeymap::pasteKeys();
    refused.text = "xkb_keymap { this is no keymap";
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog(), refused);
    ASSERT_TRUE(road.isOffered());

    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
    EXPECT_EQ(connection->state(), WaylandConnection::State::dropped);
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
}

TEST_F(WaylandVirtualKeyboardRoadTest, AKeymapWithoutTheKeysGivesFailedWithNothingSent) {
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog(),
                                    WaylandKeymap::compile("xkb_keymap { this is no keymap"));

    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::returnKey), QList{Outcome::failed});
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
    ASSERT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::sent});

    ownSway.kill();
    pasteboard.setString(QStringLiteral("written after it went"));
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::failed});
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::returnKey), QList{Outcome::failed});
    EXPECT_EQ(connection->state(), WaylandConnection::State::dropped);
    EXPECT_FALSE(road.isOffered());
    EXPECT_FALSE(pasteboard.ownsSelection());
    EXPECT_EQ(pasteboard.string(), std::nullopt);
}

TEST_F(WaylandVirtualKeyboardRoadTest, ACompositorThatDoesNotAnswerInTimeGivesFailed) {
    HeadlessSway ownSway;
    ASSERT_TRUE(ownSway.isRunning()) << ownSway.failure().toStdString();
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), ownSway.socketPath());
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());

    ownSway.pause();
    QList<Outcome> outcomes;
    road.send(SyntheticKeystroke::controlV,
              [&outcomes](Outcome outcome) { outcomes.append(outcome); });
    clock.advance(WaylandVirtualKeyboardRoad::confirmationTimeLimit - std::chrono::milliseconds(1));
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(outcomes.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    runEventLoopUntil([&outcomes] { return !outcomes.isEmpty(); }, std::chrono::seconds(5));
    EXPECT_EQ(outcomes, QList{Outcome::failed});

    // The compositor's late answer changes nothing.
    ownSway.resume();
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(outcomes, QList{Outcome::failed});
}

TEST_F(WaylandVirtualKeyboardRoadTest, ACompositorWithoutVirtualKeyboardsGivesUnavailable) {
    const BareWaylandCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    const auto connection =
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath());
    ASSERT_TRUE(connection->isConnected());
    ASSERT_TRUE(connection->hasSeat());
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());

    EXPECT_FALSE(road.isOffered());
    EXPECT_EQ(sendAndWait(road, SyntheticKeystroke::controlV), QList{Outcome::unavailable});
}

} // namespace dantrel::test
