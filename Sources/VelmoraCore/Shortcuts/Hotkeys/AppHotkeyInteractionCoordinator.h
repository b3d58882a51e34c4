#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyInteractionPlanner.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"

#include <functional>
#include <optional>

namespace velmora {

// Runs the recording hotkey's interaction planner: feeds it presses and
// releases, carries out its actions through the given operations and runs
// its one timer (the pending push-to-talk start or the double-tap window,
// never both; every action but none cancels it first). Also ends holds of a
// modifier-only hotkey (StandaloneModifierHotkeyCoordinator).
//
// A start while a recording is active and a stop while none is are dropped.
// Main thread only; destroying the coordinator cancels its timer.
class AppHotkeyInteractionCoordinator {
public:
    using Operation = std::function<void()>;

    AppHotkeyInteractionCoordinator(HotkeyInteractionBehavior behavior,
                                    std::function<bool()> isRecordingActive,
                                    Operation toggleRecording, Operation startPushToTalk,
                                    Operation stopPushToTalk, Operation cancelPushToTalk,
                                    ScheduledHandle::ScheduleAfter scheduleAfter = {});
    ~AppHotkeyInteractionCoordinator();
    AppHotkeyInteractionCoordinator(const AppHotkeyInteractionCoordinator&) = delete;
    AppHotkeyInteractionCoordinator& operator=(const AppHotkeyInteractionCoordinator&) = delete;

    const HotkeyInteractionPlanner& planner() const { return planner_; }
    bool isRecordingActive() const { return isRecordingActive_(); }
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

    // A new behaviour (launch, preferences change): drops the timer and
    // starts over with a fresh planner.
    void refresh(HotkeyInteractionBehavior behavior);
    // Drops the timer and the planner's state; the behaviour stays.
    void reset();

private:
    void cancelPendingPushStartTask();
    void schedule(double seconds, Operation operation);
    void clearHoldState();

    const std::function<bool()> isRecordingActive_;
    const Operation toggleRecording_;
    const Operation startPushToTalk_;
    const Operation stopPushToTalk_;
    const Operation cancelPushToTalk_;
    const ScheduledHandle::ScheduleAfter scheduleAfter_;
    HotkeyInteractionPlanner planner_;
    std::optional<ScheduledHandle> pendingPushStartTask_;
    bool standaloneModifierHoldIsActive_ = false;
};

} // namespace velmora
