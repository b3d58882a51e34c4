#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyPlanner.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

namespace velmora {

class AppHotkeyInteractionCoordinator;

// Acts on a modifier-only recording hotkey: runs its planner and activation
// timer, and drives the interaction coordinator. A tap is one press and
// release of the hotkey under the chosen behaviour; a hold past the
// activation delay starts push-to-talk and its release stops it; a regular
// key during the hold cancels the hotkey, discarding a recording the hold
// already started. The hotkey handlers call it with the modifier's state
// (AppStoreHotkeyTranslation::isStandaloneModifierDown) and with every
// regular key that goes down meanwhile. Main thread only.
class StandaloneModifierHotkeyCoordinator {
public:
    // `interaction` must outlive this coordinator.
    explicit StandaloneModifierHotkeyCoordinator(
        AppHotkeyInteractionCoordinator& interaction,
        ContinuousClock& clock = ContinuousClock::shared());

    const StandaloneModifierHotkeyPlanner& planner() const { return planner_; }

    void handleStandaloneModifierFlagsChanged(bool isDown);
    void noteRegularKeyDuringStandaloneModifierHold();
    // Drops the activation timer and the planner's state.
    void resetStandaloneModifierHotkeyState();
    // A new behaviour (launch, preferences change): a fresh planner.
    void refresh(HotkeyInteractionBehavior behavior);

private:
    void act(StandaloneModifierHotkeyPlanner::Outcome outcome);
    void activationDelayElapsed();
    void cancelActivationTask();

    AppHotkeyInteractionCoordinator& interaction_;
    ContinuousClock& clock_;
    StandaloneModifierHotkeyPlanner planner_;
    DelayedMainActorTask::Handle standaloneActivationTask_;
};

} // namespace velmora
