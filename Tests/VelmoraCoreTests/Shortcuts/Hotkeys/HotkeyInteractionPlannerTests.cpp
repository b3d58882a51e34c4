/*
 * Checks the planner as a state machine: each call gets the recording state, answers with an
 * action and moves three flags. A table row sets the flags, makes one call and compares both the
 * answer and the flags after it. The planner runs no timers itself; it asks for one by returning a
 * schedule action and is later told that the time has passed. A last test covers the two calls
 * that return no checked action.
 */
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyInteractionPlanner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora {
namespace {

using Action = HotkeyInteractionPlanner::Action;
using Behavior = HotkeyInteractionBehavior;

// A snapshot of the planner's three flags, so a whole state can be written and compared as one
// value. The helpers and constants below fill it by position, so the order of the fields matters.
struct Flags {
    bool isHotkeyDown = false;
    bool pushToTalkStarted = false;
    bool awaitingSecondTap = false;
    bool operator==(const Flags&) const = default;
};

// Builds a planner directly in a given state without replaying the events that lead there. The
// hold threshold and the window get different values, so a schedule action that carries the wrong
// one fails.
HotkeyInteractionPlanner planner(Behavior behavior, Flags flags) {
    HotkeyInteractionPlanner made{behavior, 0.22, 0.30};
    made.isHotkeyDown = flags.isHotkeyDown;
    made.pushToTalkStarted = flags.pushToTalkStarted;
    made.awaitingSecondTap = flags.awaitingSecondTap;
    return made;
}

Flags flagsOf(const HotkeyInteractionPlanner& planner) {
    return {planner.isHotkeyDown, planner.pushToTalkStarted, planner.awaitingSecondTap};
}

// One transition: the state before, a single call, and the expected answer and state after.
struct Step {
    std::string name;
    Behavior behavior;
    Flags before;
    std::function<Action(HotkeyInteractionPlanner&)> call;
    Action answer;
    Flags after;
};

// The first argument tells whether a recording is active, the second whether the key down is an
// automatic repeat.
const auto pressIdle = [](HotkeyInteractionPlanner& p) {
    return p.keyDown(false, false);
};
const auto pressRecording = [](HotkeyInteractionPlanner& p) {
    return p.keyDown(true, false);
};
const auto repeatIdle = [](HotkeyInteractionPlanner& p) {
    return p.keyDown(false, true);
};
const auto releaseIdle = [](HotkeyInteractionPlanner& p) {
    return p.keyUp(false);
};
const auto releaseRecording = [](HotkeyInteractionPlanner& p) {
    return p.keyUp(true);
};
const auto thresholdIdle = [](HotkeyInteractionPlanner& p) {
    return p.holdThresholdReached(false);
};
const auto thresholdRecording = [](HotkeyInteractionPlanner& p) {
    return p.holdThresholdReached(true);
};

class HotkeyInteractionPlannerTest : public testing::TestWithParam<Step> {};

// One step is made on a fresh planner, so rows don't depend on each other. The configured behavior
// must not change whatever the call.
TEST_P(HotkeyInteractionPlannerTest, AnswersAndMovesItsFlags) {
    const Step& step = GetParam();
    HotkeyInteractionPlanner subject = planner(step.behavior, step.before);
    EXPECT_EQ(step.call(subject), step.answer);
    EXPECT_EQ(flagsOf(subject), step.after);
    EXPECT_EQ(subject.behavior, step.behavior);
}

constexpr Flags idle{};
// The key is down but the hold has not started yet, so a release now still counts as a tap.
constexpr Flags pending{true, false, false};
constexpr Flags holding{true, true, false};
constexpr Flags windowOpen{false, false, true};
// Not a state of normal use but one with each flag set, which shows which flags a call clears.
constexpr Flags everything{true, true, true};

// A full automatic hold runs through three rows: the press schedules 0.22 and moves idle to
// pending, the threshold starts push-to-talk and moves to holding, and the release while recording
// stops it and returns to idle. A late or doubled threshold answers none, so a stale timer can't
// start a second recording. The pushToTalk behavior sets no flags and decides from the recording
// state alone. Under doubleTap a press opens the window, a release leaves it open, and the second
// press toggles and closes it.
INSTANTIATE_TEST_SUITE_P(
    Transitions, HotkeyInteractionPlannerTest,
    testing::Values(Step{"RepeatIsIgnored", Behavior::automatic, pending, repeatIdle,
                         Action::none(), pending},
                    Step{"AutomaticPressArmsTheHold", Behavior::automatic, idle, pressIdle,
                         Action::schedulePushToTalk(0.22), pending},
                    Step{"AutomaticPressWhileRecordingTogglesAndClears", Behavior::automatic,
                         everything, pressRecording, Action::toggleRecording(), idle},
                    Step{"AutomaticEarlyReleaseToggles", Behavior::automatic, pending, releaseIdle,
                         Action::toggleRecording(), idle},
                    Step{"AutomaticReleaseWithoutPressDoesNothing", Behavior::automatic, idle,
                         releaseIdle, Action::none(), idle},
                    Step{"AutomaticReleaseOfAHoldStops", Behavior::automatic, holding,
                         releaseRecording, Action::stopPushToTalk(), idle},
                    Step{"AutomaticReleaseOfAHoldWhoseRecordingEndedDoesNothing",
                         Behavior::automatic, holding, releaseIdle, Action::none(), idle},
                    Step{"ThresholdStartsPushToTalk", Behavior::automatic, pending, thresholdIdle,
                         Action::startPushToTalk(), holding},
                    Step{"ThresholdWhileRecordingDoesNothing", Behavior::automatic, pending,
                         thresholdRecording, Action::none(), pending},
                    Step{"ThresholdAfterTheReleaseDoesNothing", Behavior::automatic, idle,
                         thresholdIdle, Action::none(), idle},
                    Step{"ThresholdTwiceStartsOnce", Behavior::automatic, holding, thresholdIdle,
                         Action::none(), holding},
                    Step{"ThresholdOutsideAutomaticDoesNothing", Behavior::pushToTalk, pending,
                         thresholdIdle, Action::none(), pending},
                    Step{"TogglePressToggles", Behavior::toggle, idle, pressRecording,
                         Action::toggleRecording(), idle},
                    Step{"ToggleReleaseDoesNothing", Behavior::toggle, idle, releaseRecording,
                         Action::none(), idle},
                    Step{"PushToTalkPressStarts", Behavior::pushToTalk, idle, pressIdle,
                         Action::startPushToTalk(), idle},
                    Step{"PushToTalkPressWhileRecordingDoesNothing", Behavior::pushToTalk, idle,
                         pressRecording, Action::none(), idle},
                    Step{"PushToTalkReleaseStops", Behavior::pushToTalk, idle, releaseRecording,
                         Action::stopPushToTalk(), idle},
                    Step{"DoubleTapFirstPressOpensTheWindow", Behavior::doubleTap, idle, pressIdle,
                         Action::scheduleDoubleTapWindow(0.30), windowOpen},
                    Step{"DoubleTapSecondPressToggles", Behavior::doubleTap, windowOpen,
                         pressRecording, Action::toggleRecording(), idle},
                    Step{"ReleaseLeavesTheWindowOpen", Behavior::doubleTap, windowOpen, releaseIdle,
                         Action::none(), windowOpen}),
    [](const testing::TestParamInfo<Step>& info) { return info.param.name; });

// Expiry must clear only the wait for a second tap, so the two hold flags remain and the state
// equals holding. Cancel then clears these as well, but leaves the configured times alone so the
// planner can be used again.
TEST(HotkeyInteractionPlannerTest, WindowExpiryAndCancelClearTheirFlags) {
    HotkeyInteractionPlanner subject = planner(Behavior::doubleTap, everything);
    subject.doubleTapWindowExpired();
    EXPECT_EQ(flagsOf(subject), holding);
    subject.cancel();
    EXPECT_EQ(flagsOf(subject), idle);
    // Exact comparison is fine here because the values are only stored and not computed.
    EXPECT_EQ(subject.holdThreshold, 0.22);
    EXPECT_EQ(subject.doubleTapWindow, 0.30);
}

} // namespace
} // namespace velmora
