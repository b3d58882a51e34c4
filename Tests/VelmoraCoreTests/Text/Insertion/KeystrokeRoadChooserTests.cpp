/*
 * Checks how one road is chosen to carry a keystroke to the focused window, and what is reported
 * and logged about it. Scripted roads record the keystrokes they are sent and give the outcome
 * they were set to, so the tests can compare the chooser's report with the roads it really asked.
 * A road that is unavailable or fails passes the attempt on to the next, while sent, refused and
 * unconfirmed end it. The tests keep hold of the roads and can change them between sends.
 */
#include "Support/LogCapture.h"
#include "Text/Insertion/ScriptedKeystrokeRoad.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {
namespace keystrokeRoadChooserTests {

using dantrel::test::LogCapture;
using test::ScriptedKeystrokeRoad;
using Delivery = KeystrokeRoadChooser::Delivery;
using Kind = KeystrokeRoadKind;
using Outcome = KeystrokeRoad::Outcome;
using Result = Delivery::Result;

// The capture is tied to this category, so the message counts below hold only while the chooser
// logs under the same name.
const QString logCategory = QStringLiteral("com.dantrel.KeystrokeRoads");

// One road of a case: what kind, whether offered, what its send answers.
struct Road {
    // Has no default, unlike the other two, so {x11} alone is a road that is offered and works.
    Kind kind;
    bool offered = true;
    Outcome outcome = Outcome::sent;
};

struct Chooser {
    explicit Chooser(const std::vector<Road>& given) {
        // A vector of pointers to the derived type doesn't convert to one of pointers to the base,
        // so a second vector is filled. Both point to the same roads.
        std::vector<std::shared_ptr<KeystrokeRoad>> handed;
        for (const Road& road : given) {
            roads.push_back(
                std::make_shared<ScriptedKeystrokeRoad>(road.kind, road.offered, road.outcome));
            handed.push_back(roads.back());
        }
        chooser = std::make_unique<KeystrokeRoadChooser>(std::move(handed));
    }

    // Sends Ctrl+V and returns what the chooser reported, if it did.
    std::optional<Delivery> send(bool focusedWindowIsX11,
                                 SyntheticKeystroke keystroke = SyntheticKeystroke::controlV) {
        // The callback writes to these locals by reference, so this helper suits only roads that
        // answer before send() returns. A test with a later answer has to call the chooser
        // directly and keep its own list.
        std::optional<Delivery> delivered;
        int calls = 0;
        chooser->send(keystroke, focusedWindowIsX11, [&](const Delivery& delivery) {
            delivered = delivery;
            ++calls;
        });
        // No report at all is allowed here and gives an empty result; two reports for one
        // keystroke are not.
        EXPECT_LE(calls, 1);
        return delivered;
    }

    // The kinds of the roads that were asked to send, in the order asked.
    std::vector<Kind> asked() const {
        std::vector<Kind> kinds;
        // Goes through the roads in the order they were given and lists each once, however many
        // keystrokes it got. With several roads asked, this is the order of asking only if the
        // chooser kept the given order.
        for (const auto& road : roads) {
            if (!road->sent.empty()) {
                kinds.push_back(road->kind());
            }
        }
        return kinds;
    }

    std::vector<std::shared_ptr<ScriptedKeystrokeRoad>> roads;
    // Held by pointer so that a test can destroy the chooser while the roads live on.
    std::unique_ptr<KeystrokeRoadChooser> chooser;
};

constexpr Kind x11 = Kind::x11Keystrokes;
constexpr Kind virtualKeyboard = Kind::waylandVirtualKeyboard;
constexpr Kind portal = Kind::remoteDesktopPortal;

TEST(KeystrokeRoadChooserTests, TakesTheFirstRoadThatIsOfferedAndWorks) {
    struct Case {
        const char* behaviour;
        std::vector<Road> roads;
        bool focusedWindowIsX11;
        // For a keystroke that got nowhere, the road named is the last that answered failed. With
        // X11 failed and then the virtual keyboard unavailable, the report names X11, since being
        // unavailable doesn't count as a failure. If no road was asked, none is named.
        Delivery expected;
        // Shows that later roads were left alone after an attempt ended, which the report by
        // itself can't tell.
        std::vector<Kind> asked;
    };
    const std::vector<Road> allWorking{{x11}, {virtualKeyboard}, {portal}};
    const Case cases[] = {
        {"an X11 window takes X11 keystrokes", allWorking, true, {Result::sent, x11}, {x11}},
        {"a Wayland window never takes X11 keystrokes",
         allWorking,
         false,
         {Result::sent, virtualKeyboard},
         {virtualKeyboard}},
        {"an X11 window puts X11 keystrokes first whatever the order",
         {{portal}, {virtualKeyboard}, {x11}},
         true,
         {Result::sent, x11},
         {x11}},
        {"a road not offered is not asked",
         {{x11, false}, {virtualKeyboard, false}, {portal}},
         true,
         {Result::sent, portal},
         {portal}},
        {"an unavailable road hands over to the next",
         {{x11, true, Outcome::unavailable}, {virtualKeyboard}, {portal}},
         true,
         {Result::sent, virtualKeyboard},
         {x11, virtualKeyboard}},
        {"a failed road hands over to the next",
         {{x11}, {virtualKeyboard, true, Outcome::failed}, {portal}},
         false,
         {Result::sent, portal},
         {virtualKeyboard, portal}},
        {"a refusal ends the attempt",
         {{x11}, {virtualKeyboard, false}, {portal, true, Outcome::refused}},
         false,
         {Result::refused, portal},
         {portal}},
        {"a refusal is not passed over for a later road",
         {{x11, true, Outcome::refused}, {virtualKeyboard}},
         true,
         {Result::refused, x11},
         {x11}},
        {"a keystroke its road could not see arrive ends the attempt",
         {{virtualKeyboard, true, Outcome::unconfirmed}, {portal}},
         false,
         {Result::unconfirmed, virtualKeyboard},
         {virtualKeyboard}},
        {"every road failing is no road, naming the last that failed",
         {{x11, true, Outcome::failed}, {virtualKeyboard, true, Outcome::unavailable}},
         true,
         {Result::noRoad, x11},
         {x11, virtualKeyboard}},
        {"the portal failing last is named",
         {{virtualKeyboard, true, Outcome::failed}, {portal, true, Outcome::failed}},
         false,
         {Result::noRoad, portal},
         {virtualKeyboard, portal}},
        {"only X11 keystrokes and a Wayland window is no road",
         {{x11}},
         false,
         {Result::noRoad, std::nullopt},
         {}},
        {"no roads at all", {}, true, {Result::noRoad, std::nullopt}, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        // A new chooser and new roads for each case, so the sent lists start empty.
        Chooser chooser(testCase.roads);
        EXPECT_EQ(chooser.send(testCase.focusedWindowIsX11), testCase.expected);
        EXPECT_EQ(chooser.asked(), testCase.asked);
    }
}

TEST(KeystrokeRoadChooserTests, TellsTheOrderItWouldTry) {
    const Chooser chooser({{portal}, {x11}, {virtualKeyboard}});
    // For an X11 window the X11 road moves to the front and the others keep their given order. For
    // a Wayland window it is taken out altogether.
    EXPECT_EQ(chooser.chooser->order(true), (std::vector<Kind>{x11, portal, virtualKeyboard}));
    EXPECT_EQ(chooser.chooser->order(false), (std::vector<Kind>{portal, virtualKeyboard}));
}

TEST(KeystrokeRoadChooserTests, EveryKeystrokeTakesTheRoadAsItIs) {
    Chooser chooser({{virtualKeyboard}});
    for (const SyntheticKeystroke keystroke :
         {SyntheticKeystroke::controlV, SyntheticKeystroke::controlShiftV,
          SyntheticKeystroke::shiftInsert, SyntheticKeystroke::returnKey}) {
        chooser.send(false, keystroke);
    }
    // The road gets the four keystrokes unchanged and in the order they were sent.
    EXPECT_EQ(chooser.roads[0]->sent,
              (std::vector{SyntheticKeystroke::controlV, SyntheticKeystroke::controlShiftV,
                           SyntheticKeystroke::shiftInsert, SyntheticKeystroke::returnKey}));
}

TEST(KeystrokeRoadChooserTests, ARoadThatAsksFirstAnswersLater) {
    Chooser chooser({{virtualKeyboard, true, Outcome::failed}, {portal}});
    // Makes the portal hold its answer back until the test gives it.
    chooser.roads[1]->answersLater = true;
    std::vector<Delivery> delivered;
    chooser.chooser->send(SyntheticKeystroke::controlV, false,
                          [&](const Delivery& delivery) { delivered.push_back(delivery); });
    // The virtual keyboard has failed by now and the portal has been asked, but the failure is not
    // reported, because the attempt is still open.
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(chooser.roads[1]->isWaiting());

    // The desktop shows its dialog: told on, the attempt still waits.
    chooser.roads[1]->tell(Outcome::awaitingUser);
    EXPECT_EQ(delivered, (std::vector<Delivery>{{Result::awaitingUser, portal}}));

    // The desktop's dialog is answered after the chooser went: the attempt
    // still ends, once.
    chooser.chooser.reset();
    chooser.roads[1]->answer(Outcome::sent);
    EXPECT_EQ(delivered,
              (std::vector<Delivery>{{Result::awaitingUser, portal}, {Result::sent, portal}}));
}

TEST(KeystrokeRoadChooserTests, LogsOnlyWhenTheOutcomeChanges) {
    // Set up before the first send, so that the first message is counted.
    const LogCapture log(logCategory);
    Chooser chooser({{x11}, {virtualKeyboard}, {portal}});

    chooser.send(true);
    // Another keystroke over the same road is not a change of outcome, so three sends leave one
    // message.
    chooser.send(true, SyntheticKeystroke::returnKey);
    chooser.send(true);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().back(),
              std::pair(QtInfoMsg, QStringLiteral("Keystrokes reach the focused window through X11 "
                                                  "keystrokes")));

    // The road changes from X11 to the virtual keyboard, which gives one new message; the second
    // send adds none.
    chooser.send(false);
    chooser.send(false);
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_EQ(log.messages().back().second,
              QStringLiteral("Keystrokes reach the focused window through Wayland virtual "
                             "keyboard"));

    // Changed on the live road, so the chooser has to ask again at each send what is offered. The
    // portal is now the only road left for a Wayland window.
    chooser.roads[1]->offered = false;
    chooser.roads[2]->outcome = Outcome::refused;
    chooser.send(false);
    chooser.send(false);
    ASSERT_EQ(log.messages().size(), 3);
    EXPECT_EQ(log.messages().back(),
              std::pair(QtWarningMsg,
                        QStringLiteral("Desktop remote-input permission was refused; pasted text "
                                       "stays on the clipboard")));

    // Nothing is left to try for a Wayland window. The change from refused to no road counts as a
    // new outcome, though the text stays on the clipboard in both.
    chooser.roads[2]->offered = false;
    chooser.send(false);
    chooser.send(false);
    ASSERT_EQ(log.messages().size(), 4);
    EXPECT_EQ(log.messages().back(),
              std::pair(QtWarningMsg,
                        QStringLiteral("No keystroke road reaches the focused window; pasted text "
                                       "stays on the clipboard")));

    // X11 was logged at the start, but the comparison is with the last outcome, so coming back to
    // it is logged again.
    chooser.send(true);
    EXPECT_EQ(log.messages().size(), 5);
}

} // namespace keystrokeRoadChooserTests
} // namespace
} // namespace velmora
