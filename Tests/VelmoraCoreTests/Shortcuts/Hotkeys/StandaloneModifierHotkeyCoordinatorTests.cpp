/*
 * Drives the standalone-modifier side of the hotkey interaction coordinator with scripted presses,
 * releases and regular keys, and checks which recording calls come out and at what millisecond.
 * Advancing the script's clock lets a pending activation fire, and a call is noted as text such as
 * "start@90". A table covers the plain sequences. Separate tests cover what a table of events
 * can't express: two alarms due at the same instant, device bits in the flags, a recording that
 * already runs, log lines and reset.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::RecordingScript;
using Behavior = HotkeyInteractionBehavior;

// A modifier-only hotkey and the recording it drives, both on one manual
// clock, the way the hotkey handlers wire them.
class ModifierHotkeyScript : public RecordingScript {
public:
    // The behaviour goes in twice: the base script gets it through its constructor and the
    // interaction through refresh, before the first event is fed.
    explicit ModifierHotkeyScript(Behavior behavior) : RecordingScript(behavior) {
        interaction().refresh(behavior);
    }

    // Returns the same object as interaction(), so state seen through one name is the state seen
    // through the other.
    AppHotkeyInteractionCoordinator& modifier() { return interaction(); }
};

// One input of a sequence. Times count from the start of the script, and the tables list them in
// rising order because the clock is moved to them one after another.
struct ModifierEvent {
    enum class Kind { down, up, regularKey };
    Kind kind;
    int at; // milliseconds
};

ModifierEvent down(int at) {
    return {ModifierEvent::Kind::down, at};
}
ModifierEvent up(int at) {
    return {ModifierEvent::Kind::up, at};
}
ModifierEvent regularKey(int at) {
    return {ModifierEvent::Kind::regularKey, at};
}

// One row of the table: the events fed under a behaviour and the recording calls they must cause.
struct ModifierCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and free of
    // spaces and punctuation.
    std::string name;
    Behavior behavior;
    std::vector<ModifierEvent> events;
    // Compared whole and in order, so an extra, missing or late call fails the row. An empty list
    // means the recording is left alone.
    QStringList calls;
};

class ModifierHotkeySequenceTest : public testing::TestWithParam<ModifierCase> {};

TEST_P(ModifierHotkeySequenceTest, RunsTheRecordingAsTheBehaviourSays) {
    const ModifierCase& sequence = GetParam();
    ModifierHotkeyScript script(sequence.behavior);
    for (const ModifierEvent& event : sequence.events) {
        // The clock moves before the event is handled, so an activation that falls due in between
        // fires first. With a press at 0 and a release at 1,000, the start at 90 is recorded
        // before the stop.
        script.at(event.at);
        if (event.kind == ModifierEvent::Kind::regularKey) {
            script.modifier().noteRegularKeyDuringStandaloneModifierHold();
        } else {
            script.modifier().handleStandaloneModifierFlagsChanged(event.kind ==
                                                                   ModifierEvent::Kind::down);
        }
    }
    // Goes past the last event of every row (3,000 at most), so an activation left armed by a
    // sequence would still fire and show up as an extra call.
    script.at(5'000);
    EXPECT_EQ(script.calls(), sequence.calls);
    EXPECT_EQ(script.clock().pendingAlarmCount(), 0u);
}

// The activation delay is 90 ms. A release at 50 is therefore a tap and one at 1,000 ends a hold
// that began at 90. Repeated downs at 60 and 120 don't move that start to 150 or 210. After a
// cancel at 500, neither the second regular key nor the release adds a call. Toggle has no hold,
// so even a press from 1,000 to 3,000 acts on its release. For doubleTap the first tap is silent
// and the second release toggles, even when the first press lasted 1,000 ms.
INSTANTIATE_TEST_SUITE_P(
    StandaloneModifierHotkey, ModifierHotkeySequenceTest,
    testing::Values(
        ModifierCase{
            "AutomaticQuickTapToggles", Behavior::automatic, {down(0), up(50)}, {"toggle@50"}},
        ModifierCase{"AutomaticHoldStartsAndTheReleaseStops",
                     Behavior::automatic,
                     {down(0), up(1'000)},
                     {"start@90", "stop@1000"}},
        ModifierCase{"AutomaticRegularKeyBeforeTheDelayDoesNothing",
                     Behavior::automatic,
                     {down(0), regularKey(50), up(300)},
                     {}},
        ModifierCase{"AutomaticRegularKeyDuringTheHoldCancelsTheRecording",
                     Behavior::automatic,
                     {down(0), regularKey(500), regularKey(550), up(600)},
                     {"start@90", "cancel@500"}},
        ModifierCase{"RepeatedDownEventsDoNotRearm",
                     Behavior::automatic,
                     {down(0), down(60), down(120), up(1'000)},
                     {"start@90", "stop@1000"}},
        ModifierCase{"PushToTalkTapStartsAndStopsAtOnce",
                     Behavior::pushToTalk,
                     {down(0), up(50)},
                     {"start@50", "stop@50"}},
        ModifierCase{
            "PushToTalkHold", Behavior::pushToTalk, {down(0), up(700)}, {"start@90", "stop@700"}},
        ModifierCase{"PushToTalkRegularKeyDuringTheHoldCancels",
                     Behavior::pushToTalk,
                     {down(0), regularKey(200), up(700)},
                     {"start@90", "cancel@200"}},
        ModifierCase{"ToggleEveryPressAndReleaseToggles",
                     Behavior::toggle,
                     {down(0), up(50), down(1'000), up(3'000)},
                     {"toggle@50", "toggle@3000"}},
        ModifierCase{"ToggleRegularKeyWhileHeldMakesTheReleaseDoNothing",
                     Behavior::toggle,
                     {down(0), regularKey(500), up(1'000)},
                     {}},
        ModifierCase{"DoubleTapSecondQuickTapToggles",
                     Behavior::doubleTap,
                     {down(0), up(50), down(200), up(250)},
                     {"toggle@250"}},
        ModifierCase{"DoubleTapALongPressCountsAsATap",
                     Behavior::doubleTap,
                     {down(0), up(1'000), down(1'100), up(1'150)},
                     {"toggle@1150"}}),
    [](const testing::TestParamInfo<ModifierCase>& info) { return info.param.name; });

// Alarms due at the same instant run in the order they were armed, so the outcome of a tie depends
// on that order. Here the release wins, the activation is dropped, and the tap toggles the
// recording on.
TEST(StandaloneModifierHotkeyCoordinatorTest, ReleaseAtTheActivationInstantComingFirstIsATap) {
    ModifierHotkeyScript script(Behavior::automatic);
    // Armed before the press, so at 90 ms the release comes before the
    // activation timer.
    const DelayedMainActorTask::Handle release =
        DelayedMainActorTask::schedule(script.clock(), 90ms, [&] {
            script.modifier().handleStandaloneModifierFlagsChanged(false);
        });
    // Must come after the schedule call above: pressing first would arm the activation first and
    // turn this into the hold case.
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    script.at(1'000);
    EXPECT_EQ(script.calls(), QStringList{"toggle@90"});
    EXPECT_TRUE(script.recording());
}

// The other side of the tie: the press arms the activation first, so the hold starts and is ended
// by the release, both at 90 ms. The recording must not be left running.
TEST(StandaloneModifierHotkeyCoordinatorTest,
     ReleaseAtTheActivationInstantComingSecondEndsTheHold) {
    ModifierHotkeyScript script(Behavior::automatic);
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    const DelayedMainActorTask::Handle release =
        DelayedMainActorTask::schedule(script.clock(), 90ms, [&] {
            script.modifier().handleStandaloneModifierFlagsChanged(false);
        });
    script.at(1'000);
    EXPECT_EQ(script.calls(), (QStringList{"start@90", "stop@90"}));
    EXPECT_FALSE(script.recording());
}

// Both Alt keys share the option bit, which stays set while either is held. The right key's state
// has to come from its own device bit 0x40, or its release at 600 would go unnoticed until the
// left key goes up at 900. The start at 190 is the right press at 100 plus the 90 ms delay, so the
// left press at 0 armed nothing.
TEST(StandaloneModifierHotkeyCoordinatorTest, RightAltIsSeenWhileLeftAltIsHeld) {
    constexpr qint64 rightOption = 61;
    constexpr quint64 option = 0x80000;
    constexpr quint64 leftDevice = 0x20;
    constexpr quint64 rightDevice = 0x40;
    ModifierHotkeyScript script(Behavior::automatic);
    // Sends raw flags through the translation for key code 61, so the coordinator receives just
    // pressed or not pressed for the right key.
    const auto flagsChanged = [&](int at, quint64 flags) {
        script.at(at);
        script.modifier().handleStandaloneModifierFlagsChanged(
            AppStoreHotkeyTranslation::isStandaloneModifierDown(rightOption, flags).value());
    };

    flagsChanged(0, option | leftDevice);                 // left down
    flagsChanged(100, option | leftDevice | rightDevice); // right down
    flagsChanged(600, option | leftDevice);               // right up, left still held
    flagsChanged(900, 0);                                 // left up
    EXPECT_EQ(script.calls(), (QStringList{"start@190", "stop@600"}));
}

// A hold owns a recording only if it started it. With one already running, the activation at 90
// passes without a call and the hold doesn't become active, so a later regular key or release
// can't cancel or stop someone else's recording.
TEST(StandaloneModifierHotkeyCoordinatorTest, HoldStartsNothingWhileARecordingRuns) {
    ModifierHotkeyScript script(Behavior::automatic);
    script.setRecording(true);
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    // Well past the 90 ms delay, so the activation has had its chance to fire.
    script.at(200);
    EXPECT_TRUE(script.calls().isEmpty());
    EXPECT_FALSE(script.interaction().standaloneModifierHoldIsActive());
    // Nothing of the hold's own to stop or cancel either.
    script.modifier().noteRegularKeyDuringStandaloneModifierHold();
    // Sent after the regular key, so neither event may end the recording that was already there.
    script.modifier().handleStandaloneModifierFlagsChanged(false);
    EXPECT_TRUE(script.calls().isEmpty());
}

// The first press ends at 50, before the delay, and logs a tap. The second begins at that same
// instant, so its hold is due at 140 and logged by 500. The list is compared whole, so a further
// message in this category would fail the test.
TEST(StandaloneModifierHotkeyCoordinatorTest, LogsTapsAndHolds) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppDelegate"));
    ModifierHotkeyScript script(Behavior::automatic);
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    script.at(50);
    script.modifier().handleStandaloneModifierFlagsChanged(false);
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    script.at(500);
    const QList<std::pair<QtMsgType, QString>> expected{
        {QtInfoMsg, QStringLiteral("Standalone modifier hotkey tapped — activating recording")},
        {QtInfoMsg, QStringLiteral("Standalone modifier hotkey held — activating recording")},
    };
    EXPECT_EQ(log.messages(), expected);
}

// Reset must do two things: take the alarm off the clock and forget that the modifier is down. If
// the second were missed, the release at 500 would be taken for a tap and toggle a recording.
TEST(StandaloneModifierHotkeyCoordinatorTest, ResetDropsThePendingActivation) {
    ModifierHotkeyScript script(Behavior::automatic);
    script.modifier().handleStandaloneModifierFlagsChanged(true);
    script.modifier().resetStandaloneModifierHotkeyState();
    EXPECT_EQ(script.clock().pendingAlarmCount(), 0u);
    script.at(500);
    script.modifier().handleStandaloneModifierFlagsChanged(false); // not pressed any more
    EXPECT_TRUE(script.calls().isEmpty());
    // Behaviour and delay survive the reset, while the press state is back to that of a new
    // planner.
    EXPECT_EQ(script.modifier().modifierPlanner(),
              (StandaloneModifierHotkeyPlanner{Behavior::automatic, 0.09}));
}

} // namespace
} // namespace velmora
