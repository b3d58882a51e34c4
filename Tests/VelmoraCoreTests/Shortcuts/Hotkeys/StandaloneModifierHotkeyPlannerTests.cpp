/*
 * Checks the decisions behind a modifier-only hotkey as a plain state machine, without a clock or
 * a recording. The planner is told of modifier changes, regular keys and the end of the delay, and
 * answers each with an Outcome for its caller to carry out. It runs no timer itself, so the tests
 * report the elapsed delay by hand, also at moments when it should be ignored.
 */
#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyPlanner.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Outcome = StandaloneModifierHotkeyPlanner::Outcome;
using Behavior = HotkeyInteractionBehavior;

// Walks one planner per behaviour through press, repeated press, elapsed delay, release and
// repeated release. doubleTap answers a single release with activateTap just as toggle does, so
// counting taps is left to the planner's caller.
TEST(StandaloneModifierHotkeyPlannerTest, OnlyHoldingBehavioursArmTheActivation) {
    for (const Behavior behavior : allHotkeyInteractionBehaviors) {
        SCOPED_TRACE(toRawValue(behavior).toStdString());
        const bool holds = behavior == Behavior::automatic || behavior == Behavior::pushToTalk;
        StandaloneModifierHotkeyPlanner planner{behavior};
        EXPECT_EQ(planner.modifierStateChanged(true),
                  holds ? Outcome::scheduleActivation : Outcome::none);
        // A second press report without a release in between changes nothing, which keeps repeated
        // flag events from arming the delay again.
        EXPECT_EQ(planner.modifierStateChanged(true), Outcome::none);
        EXPECT_EQ(planner.activationDelayElapsed(), holds ? Outcome::activateHold : Outcome::none);
        EXPECT_EQ(planner.modifierStateChanged(false),
                  holds ? Outcome::deactivate : Outcome::activateTap);
        EXPECT_EQ(planner.modifierStateChanged(false), Outcome::none);
    }
}

// Once a regular key is pressed, the modifier is part of a chord. The delay may still elapse but
// starts nothing, and the release gives cancelActivation instead of activateTap.
TEST(StandaloneModifierHotkeyPlannerTest, RegularKeyCancelsOnceAndBlocksTheHold) {
    StandaloneModifierHotkeyPlanner planner;
    EXPECT_EQ(planner.regularKeyDown(), Outcome::none); // not pressed
    planner.modifierStateChanged(true);
    EXPECT_EQ(planner.regularKeyDown(), Outcome::cancelActivation);
    EXPECT_EQ(planner.regularKeyDown(), Outcome::none);
    EXPECT_EQ(planner.activationDelayElapsed(), Outcome::none);
    EXPECT_EQ(planner.modifierStateChanged(false), Outcome::cancelActivation);
    // The release clears the blocked state as well, so the planner equals a new one and can be
    // used for the next press.
    EXPECT_EQ(planner, StandaloneModifierHotkeyPlanner{});

    // Same planner, now with the hold already active. The regular key asks for the running hold to
    // be cancelled, and the release must not answer deactivate, which would stop a recording that
    // is already gone.
    planner.modifierStateChanged(true);
    planner.activationDelayElapsed();
    EXPECT_EQ(planner.regularKeyDown(), Outcome::cancelActiveHold);
    EXPECT_EQ(planner.modifierStateChanged(false), Outcome::cancelActivation);
}

// reset() stands in for the missing release: a delay that elapses late is ignored, and the next
// press arms again instead of counting as a repeat.
TEST(StandaloneModifierHotkeyPlannerTest, ANewPressStartsClean) {
    StandaloneModifierHotkeyPlanner planner;
    planner.modifierStateChanged(true);
    planner.activationDelayElapsed();
    planner.reset();
    EXPECT_EQ(planner.activationDelayElapsed(), Outcome::none);
    EXPECT_EQ(planner.modifierStateChanged(true), Outcome::scheduleActivation);
    EXPECT_FALSE(planner.hasActivated);
    // In seconds, the 90 ms of the coordinator tests. The reset leaves it alone.
    EXPECT_EQ(planner.activationDelay, 0.09);
}

} // namespace
} // namespace velmora
