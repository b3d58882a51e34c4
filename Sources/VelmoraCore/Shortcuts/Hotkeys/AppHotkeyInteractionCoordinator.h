#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyInteractionPlanner.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyPlanner.h"

#include <functional>
#include <optional>

namespace velmora {

class RecordingActions;

// Runs the recording hotkey's two pure planners and their timers, and
// carries their answers out as recording actions.
//
// A chord: presses and releases go to the interaction planner, whose one
// timer is the pending push-to-talk start or the double-tap window (never
// both; every action but none cancels it first).
//
// A modifier key alone (handleStandaloneModifierFlagsChanged, with the
// modifier's state from AppStoreHotkeyTranslation::isStandaloneModifierDown,
// and noteRegularKeyDuringStandaloneModifierHold for every regular key that
// goes down meanwhile): a tap is one press and release of the hotkey under
// the chosen behaviour; a hold past the activation delay starts
// push-to-talk and its release stops it; a regular key during the hold
// cancels the hotkey, discarding a recording the hold already started.
//
// The intents reach the recording through RecordingActions: toggle, start
// (push-to-talk), stop, and a forced cancel when a regular key interrupts a
// held modifier. A start while a recording is active and a stop while none
// is are dropped.
// Main thread only; destroying the coordinator cancels its timers.
class AppHotkeyInteractionCoordinator {
public:
    using Operation = std::function<void()>;

    // The intents go to `actions`, which must outlive the coordinator; the
    // delayed steps are scheduled through `scheduleAfter`. Throws
    // std::invalid_argument when scheduleAfter is empty.
    AppHotkeyInteractionCoordinator(HotkeyInteractionBehavior behavior, RecordingActions& actions,
                                    ScheduledHandle::ScheduleAfter scheduleAfter);
    ~AppHotkeyInteractionCoordinator();
    AppHotkeyInteractionCoordinator(const AppHotkeyInteractionCoordinator&) = delete;
    AppHotkeyInteractionCoordinator& operator=(const AppHotkeyInteractionCoordinator&) = delete;

    const HotkeyInteractionPlanner& planner() const { return planner_; }
    const StandaloneModifierHotkeyPlanner& modifierPlanner() const { return modifierPlanner_; }
    bool isRecordingActive() const;
    RecordingActions& recordingActions() const { return actions_; }
    bool standaloneModifierHoldIsActive() const { return standaloneModifierHoldIsActive_; }

    // A press or release of the recording hotkey: the planner's answer for
    // the current recording state, executed.
    void keyDown(bool isRepeat);
    void keyUp();

    void execute(const HotkeyInteractionPlanner::Action& action);

    // A modifier of the hotkey, or a modifier-only hotkey after its hold
    // began, was released: ends a hold-started recording.
    void handleModifierRelease();

    // A modifier-only hotkey was held past its activation delay: starts a
    // push-to-talk recording unless one is active.
    void beginStandaloneModifierHold();
    // A regular key came while a modifier-only hotkey was held: forgets the
    // hold and cancels (discards) the recording it started.
    void cancelStandaloneModifierHold();

    // A modifier-only hotkey went down or up.
    void handleStandaloneModifierFlagsChanged(bool isDown);
    // A regular key went down while a modifier-only hotkey may be held.
    void noteRegularKeyDuringStandaloneModifierHold();
    // Drops the activation timer and the modifier planner's state.
    void resetStandaloneModifierHotkeyState();

    // A new behaviour (launch, preferences change): drops the timers and
    // starts over with fresh planners.
    void refresh(HotkeyInteractionBehavior behavior);
    // Drops the timer and the planner's state; the behaviour stays.
    void reset();

private:
    void cancelPendingPushStartTask();
    void schedule(double seconds, Operation operation);
    void clearHoldState();
    void act(StandaloneModifierHotkeyPlanner::Outcome outcome);
    void activationDelayElapsed();
    void cancelActivationTask();

    RecordingActions& actions_;
    const ScheduledHandle::ScheduleAfter scheduleAfter_;
    HotkeyInteractionPlanner planner_;
    std::optional<ScheduledHandle> pendingPushStartTask_;
    bool standaloneModifierHoldIsActive_ = false;
    StandaloneModifierHotkeyPlanner modifierPlanner_;
    std::optional<ScheduledHandle> standaloneActivationTask_;
};

} // namespace velmora
