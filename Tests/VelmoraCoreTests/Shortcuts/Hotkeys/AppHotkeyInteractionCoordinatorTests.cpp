/*
 * Plays presses, repeats and releases against a scripted clock and checks which recording calls
 * come out, and when. RecordingScript owns the clock, the interaction coordinator and a pretend
 * recording, and writes each call down as its name and the time in milliseconds, such as
 * "start@220". Two limits drive the results: a hold counts from 220 ms, and two taps must start
 * less than 300 ms apart. The table covers whole key sequences for the four behaviours, while the
 * tests after it cover interruptions such as a refresh, a reset, a modifier release or the
 * coordinator's end.
 */
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::RecordingScript;

// A repeat is what the system sends while a key stays down. It is kept apart from a press because
// a second real press without a release means that a key-up was lost.
struct KeyEvent {
    enum class Kind { press, repeat, release };
    Kind kind;
    int at; // milliseconds
};

KeyEvent press(int at) {
    return {KeyEvent::Kind::press, at};
}
KeyEvent repeat(int at) {
    return {KeyEvent::Kind::repeat, at};
}
KeyEvent release(int at) {
    return {KeyEvent::Kind::release, at};
}

// The clock moves to the event's time before the event is delivered, so an alarm due earlier fires
// first, as it would in life. Events must therefore be listed in order of time.
void play(RecordingScript& script, const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) {
        script.at(event.at);
        if (event.kind == KeyEvent::Kind::release) {
            script.interaction().keyUp();
        } else {
            script.interaction().keyDown(event.kind == KeyEvent::Kind::repeat);
        }
    }
    // Runs on well past the last event, which is at 3000 ms at the latest, so a timer wrongly left
    // behind would fire and show up in the calls.
    script.at(5'000);
}

// The name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits or underscores.
struct SequenceCase {
    std::string name;
    HotkeyInteractionBehavior behavior;
    std::vector<KeyEvent> events;
    QStringList calls;
    bool recordingAfter;
};

class HotkeySequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(HotkeySequenceTest, RunsTheRecordingAsTheBehaviourSays) {
    const SequenceCase& sequence = GetParam();
    RecordingScript script(sequence.behavior);
    play(script, sequence.events);
    EXPECT_EQ(script.calls(), sequence.calls);
    EXPECT_EQ(script.recording(), sequence.recordingAfter);
    // A finished sequence must leave no timer armed, even where the recording itself goes on.
    EXPECT_EQ(script.clock().pendingAlarmCount(), 0u);
}

using Behavior = HotkeyInteractionBehavior;

// Under automatic a press at 0 arms the hold for 220: a release at 219 is a tap and toggles, while
// a longer hold starts at 220 and stops on release. A tap recording ends on the next press, at
// 1000, not on its release at 1100. A press at 2000 after a lost key-up also stops the recording
// through toggle. Double tap measures from press to press: 0 and 299 count, 0 and 400 do not, but
// the press at 400 opens a new window, so one at 600 is 200 ms later and toggles.
INSTANTIATE_TEST_SUITE_P(
    HotkeyInteraction, HotkeySequenceTest,
    testing::Values(SequenceCase{"AutomaticShortTapStartsAToggleRecording",
                                 Behavior::automatic,
                                 {press(0), release(100)},
                                 {"toggle@100"},
                                 true},
                    SequenceCase{"AutomaticNextTapStopsIt",
                                 Behavior::automatic,
                                 {press(0), release(100), press(1'000), release(1'100)},
                                 {"toggle@100", "toggle@1000"},
                                 false},
                    SequenceCase{"AutomaticHoldRecordsFromTheThresholdToTheRelease",
                                 Behavior::automatic,
                                 {press(0), release(1'000)},
                                 {"start@220", "stop@1000"},
                                 false},
                    SequenceCase{"AutomaticReleaseJustBeforeTheThresholdIsATap",
                                 Behavior::automatic,
                                 {press(0), release(219)},
                                 {"toggle@219"},
                                 true},
                    SequenceCase{"AutomaticKeyRepeatsDoNotRearmTheHold",
                                 Behavior::automatic,
                                 {press(0), repeat(100), repeat(200), repeat(300), release(1'000)},
                                 {"start@220", "stop@1000"},
                                 false},
                    SequenceCase{"AutomaticPressAfterALostKeyUpStopsThroughToggle",
                                 Behavior::automatic,
                                 {press(0), press(2'000), release(2'100)},
                                 {"start@220", "toggle@2000"},
                                 false},
                    SequenceCase{"ToggleTogglesOnEveryPressWhateverItsLength",
                                 Behavior::toggle,
                                 {press(0), release(50), press(1'000), release(3'000)},
                                 {"toggle@0", "toggle@1000"},
                                 false},
                    SequenceCase{"PushToTalkRecordsWhileHeld",
                                 Behavior::pushToTalk,
                                 {press(0), repeat(300), release(500)},
                                 {"start@0", "stop@500"},
                                 false},
                    SequenceCase{"DoubleTapTwoTapsTwoTenthsApartToggle",
                                 Behavior::doubleTap,
                                 {press(0), release(50), press(200), release(250)},
                                 {"toggle@200"},
                                 true},
                    SequenceCase{"DoubleTapTwoTapsFourTenthsApartDoNothing",
                                 Behavior::doubleTap,
                                 {press(0), release(50), press(400), release(450)},
                                 {},
                                 false},
                    SequenceCase{
                        "DoubleTapTheLateSecondTapOpensANewWindow",
                        Behavior::doubleTap,
                        {press(0), release(50), press(400), release(450), press(600), release(650)},
                        {"toggle@600"},
                        true},
                    SequenceCase{"DoubleTapReleasesAndHoldsDoNotCount",
                                 Behavior::doubleTap,
                                 {press(0), release(290), press(299), release(2'000)},
                                 {"toggle@299"},
                                 true}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

class AppHotkeyInteractionCoordinatorTest : public testing::Test {
protected:
    RecordingScript script_{HotkeyInteractionBehavior::automatic};
    // Refers to an object that script_ owns, so it must be declared after script_ and is dead once
    // destroyInteraction() has run.
    AppHotkeyInteractionCoordinator& interaction_ = script_.interaction();
};

TEST_F(AppHotkeyInteractionCoordinatorTest, PushToTalkPressDuringARecordingStartsNothing) {
    RecordingScript pushToTalk(HotkeyInteractionBehavior::pushToTalk);
    pushToTalk.setRecording(true);
    pushToTalk.interaction().keyDown(false);
    EXPECT_TRUE(pushToTalk.calls().isEmpty());
    // The release stops the recording although this press did not start it. The time is 0 because
    // the clock was never moved.
    pushToTalk.interaction().keyUp();
    EXPECT_EQ(pushToTalk.calls(), QStringList{"stop@0"});
}

TEST_F(AppHotkeyInteractionCoordinatorTest, HoldThatFindsARecordingAlreadyRunningStartsNone) {
    interaction_.keyDown(false);
    script_.at(100);
    script_.setRecording(true); // started elsewhere, by the menu bar say
    // The hold's alarm comes due at 220, between these two steps, and finds the recording already
    // running.
    script_.at(300);
    EXPECT_TRUE(script_.calls().isEmpty());
    // The hold must not claim a recording that it did not start.
    EXPECT_FALSE(interaction_.planner().pushToTalkStarted);
}

TEST_F(AppHotkeyInteractionCoordinatorTest, RefreshDuringAPendingStartCancelsIt) {
    interaction_.keyDown(false);
    script_.at(100);
    // At 100 ms the start due at 220 is still pending. The new behaviour must not inherit it.
    interaction_.refresh(HotkeyInteractionBehavior::toggle);
    EXPECT_EQ(script_.clock().pendingAlarmCount(), 0u);

    script_.at(500);
    interaction_.keyUp(); // acts under toggle: nothing
    EXPECT_TRUE(script_.calls().isEmpty());
    // Equal to a newly made planner, so nothing of the old press is left; the limits 0.22 and 0.30
    // are in seconds.
    EXPECT_EQ(interaction_.planner(),
              (HotkeyInteractionPlanner{HotkeyInteractionBehavior::toggle, 0.22, 0.30}));

    script_.at(1'000);
    // A new press toggles at once, which shows that the refresh left the coordinator usable.
    interaction_.keyDown(false);
    EXPECT_EQ(script_.calls(), QStringList{"toggle@1000"});
}

TEST_F(AppHotkeyInteractionCoordinatorTest, ModifierReleaseEndsAHoldBeforeTheKeyIsReleased) {
    interaction_.keyDown(false);
    script_.at(500);
    // Letting go of the modifier breaks the chord, so the hold ends at 500. The key's own release
    // at 600 must not stop it a second time.
    interaction_.handleModifierRelease();
    script_.at(600);
    interaction_.keyUp();
    EXPECT_EQ(script_.calls(), (QStringList{"start@220", "stop@500"}));
}

// A tap recording is meant to run on with no key held, so losing the modifier at 500 says nothing
// about it.
TEST_F(AppHotkeyInteractionCoordinatorTest, ModifierReleaseOfATapRecordingLeavesItRunning) {
    interaction_.keyDown(false);
    script_.at(100);
    interaction_.keyUp();
    script_.at(500);
    interaction_.handleModifierRelease();
    EXPECT_EQ(script_.calls(), QStringList{"toggle@100"});
    EXPECT_TRUE(script_.recording());
}

TEST_F(AppHotkeyInteractionCoordinatorTest, ResetForgetsThePressAndItsTimer) {
    interaction_.keyDown(false);
    script_.at(100);
    // Comes before the 220 ms limit. The jump to 1000 shows that the timer is gone, and the
    // release after it shows that the press is forgotten too; the behaviour stays as it was.
    interaction_.reset();
    script_.at(1'000);
    interaction_.keyUp();
    EXPECT_TRUE(script_.calls().isEmpty());
    EXPECT_EQ(interaction_.planner().behavior, HotkeyInteractionBehavior::automatic);
}

// An alarm that outlived the coordinator would call into a destroyed object, so the destructor has
// to cancel it. The fixture's interaction_ must not be used after this point.
TEST_F(AppHotkeyInteractionCoordinatorTest, DestroyingTheCoordinatorCancelsItsTimer) {
    interaction_.keyDown(false);
    script_.destroyInteraction();
    EXPECT_EQ(script_.clock().pendingAlarmCount(), 0u);
    script_.at(1'000);
    EXPECT_TRUE(script_.calls().isEmpty());
}

TEST_F(AppHotkeyInteractionCoordinatorTest, CancellingAHandleRunsItsHandlerOnce) {
    int cancels = 0;
    ScheduledHandle handle([&] { ++cancels; });
    EXPECT_FALSE(handle.isCancelled());
    // The second cancel finds the handle already cancelled and does nothing, so owners may cancel
    // without asking first.
    handle.cancel();
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace velmora
