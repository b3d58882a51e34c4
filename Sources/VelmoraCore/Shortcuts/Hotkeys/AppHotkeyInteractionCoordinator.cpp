/*
 * Turns hotkey presses, releases and modifier changes into starting, stopping, toggling or
 * cancelling a recording. Two planners make the decisions: planner_ for key presses, whose actions
 * execute carries out, and modifierPlanner_ for a modifier-only hotkey, whose outcomes go through
 * act. Each has one timer slot, and a timer that fires asks its planner again before anything
 * happens. A hold is marked either by the planner's pushToTalkStarted or by
 * standaloneModifierHoldIsActive_, and releases and cancels look at both.
 */
#include "AppHotkeyInteractionCoordinator.h"

#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"

#include <QLoggingCategory>

#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(hotkeyInteractionLog, "com.dantrel.AppDelegate")

HotkeyInteractionPlanner plannerFor(HotkeyInteractionBehavior behavior) {
    return {behavior, HotkeyInteractionPlanner::defaultHoldThreshold,
            HotkeyInteractionPlanner::defaultDoubleTapWindow};
}

StandaloneModifierHotkeyPlanner modifierPlannerFor(HotkeyInteractionBehavior behavior) {
    return {behavior, StandaloneModifierHotkeyPlanner::defaultActivationDelay};
}

} // namespace

using Action = HotkeyInteractionPlanner::Action;
using Outcome = StandaloneModifierHotkeyPlanner::Outcome;

AppHotkeyInteractionCoordinator::AppHotkeyInteractionCoordinator(
    HotkeyInteractionBehavior behavior, RecordingActions& actions,
    ScheduledHandle::ScheduleAfter scheduleAfter)
    : actions_(actions)
    , scheduleAfter_(std::move(scheduleAfter))
    , planner_(plannerFor(behavior))
    , modifierPlanner_(modifierPlannerFor(HotkeyInteractionBehavior::automatic)) {
    // Tests the member, since the parameter has been moved from. Failing here avoids a failure at
    // the first key press that needs a timer.
    if (!scheduleAfter_) {
        throw std::invalid_argument("AppHotkeyInteractionCoordinator needs a scheduler");
    }
}

AppHotkeyInteractionCoordinator::~AppHotkeyInteractionCoordinator() {
    // The scheduled work refers to this coordinator.
    cancelPendingPushStartTask();
    cancelActivationTask();
}

bool AppHotkeyInteractionCoordinator::isRecordingActive() const {
    return actions_.isActiveRecording();
}

void AppHotkeyInteractionCoordinator::keyDown(bool isRepeat) {
    // The planner gets the recording state with each event, because a recording can also start or
    // end by other means than the hotkey.
    execute(planner_.keyDown(isRecordingActive(), isRepeat));
}

void AppHotkeyInteractionCoordinator::keyUp() {
    execute(planner_.keyUp(isRecordingActive()));
}

void AppHotkeyInteractionCoordinator::execute(const Action& action) {
    switch (action.kind) {
    case Action::Kind::schedulePushToTalk:
        // When the threshold is reached the planner's answer runs through execute again. If that
        // is startPushToTalk, the pending task is cancelled from inside its own callback.
        schedule(action.delay,
                 [this] { execute(planner_.holdThresholdReached(isRecordingActive())); });
        return;
    case Action::Kind::scheduleDoubleTapWindow:
        // Uses the same slot as the hold threshold, so whichever is scheduled later replaces the
        // other.
        schedule(action.delay, [this] { planner_.doubleTapWindowExpired(); });
        return;
    case Action::Kind::none:
        return;
    case Action::Kind::toggleRecording:
        cancelPendingPushStartTask();
        actions_.toggleRecording();
        return;
    case Action::Kind::startPushToTalk:
        cancelPendingPushStartTask();
        // Asked again at the moment of acting, so a recording that is already running is not
        // started twice.
        if (!isRecordingActive()) {
            actions_.startRecording();
        }
        return;
    case Action::Kind::stopPushToTalk:
        // The hold is forgotten before the stop, so a later modifier release does not stop the
        // recording a second time.
        clearHoldState();
        if (isRecordingActive()) {
            actions_.stopRecording();
        }
        return;
    }
}

void AppHotkeyInteractionCoordinator::handleModifierRelease() {
    // A modifier-only hold has its own flag and ends here, without consulting the key planner.
    if (standaloneModifierHoldIsActive_) {
        standaloneModifierHoldIsActive_ = false;
        if (isRecordingActive()) {
            actions_.stopRecording();
        }
        return;
    }
    // Only a push-to-talk recording ends with its modifiers; one that was toggled on is left
    // running.
    if (!planner_.pushToTalkStarted || !isRecordingActive()) {
        return;
    }
    clearHoldState();
    if (isRecordingActive()) {
        actions_.stopRecording();
    }
}

void AppHotkeyInteractionCoordinator::beginStandaloneModifierHold() {
    // Any half-finished press or tap of the key planner is dropped, so that it cannot join with
    // this hold into a double tap or a second start.
    cancelPendingPushStartTask();
    planner_.isHotkeyDown = false;
    planner_.awaitingSecondTap = false;
    // The flag stays unset when a recording is already running, so letting go of the modifier does
    // not end a recording this hold did not begin.
    if (isRecordingActive()) {
        return;
    }
    standaloneModifierHoldIsActive_ = true;
    actions_.startRecording();
}

void AppHotkeyInteractionCoordinator::cancelStandaloneModifierHold() {
    // Both marks are read before clearHoldState wipes them. A recording that no hold began gives
    // false here and survives the regular key.
    const bool holdMayRecord = planner_.pushToTalkStarted || standaloneModifierHoldIsActive_;
    const bool wasRecording = holdMayRecord && isRecordingActive();
    clearHoldState();
    if (wasRecording) {
        actions_.cancelPushToTalk();
    }
}

void AppHotkeyInteractionCoordinator::refresh(HotkeyInteractionBehavior behavior) {
    // The timers go first, as their callbacks would otherwise act on the new planners. A running
    // recording is not stopped, but its hold is forgotten.
    cancelPendingPushStartTask();
    cancelActivationTask();
    standaloneModifierHoldIsActive_ = false;
    planner_ = plannerFor(behavior);
    modifierPlanner_ = modifierPlannerFor(behavior);
}

void AppHotkeyInteractionCoordinator::reset() {
    // Leaves the modifier planner and its activation timer alone;
    // resetStandaloneModifierHotkeyState clears those.
    clearHoldState();
}

void AppHotkeyInteractionCoordinator::clearHoldState() {
    cancelPendingPushStartTask();
    standaloneModifierHoldIsActive_ = false;
    planner_.cancel();
}

void AppHotkeyInteractionCoordinator::schedule(double seconds, Operation operation) {
    // One slot means at most one pending timer: a new delay always replaces the one before.
    cancelPendingPushStartTask();
    pendingPushStartTask_.emplace(
        scheduleAfter_(ContinuousClock::durationFromSeconds(seconds), std::move(operation)));
}

void AppHotkeyInteractionCoordinator::cancelPendingPushStartTask() {
    if (!pendingPushStartTask_) {
        return;
    }
    // Taken out first: cancelling may release work that is running now.
    std::optional<ScheduledHandle> pending = std::exchange(pendingPushStartTask_, std::nullopt);
    pending->cancel();
}

void AppHotkeyInteractionCoordinator::handleStandaloneModifierFlagsChanged(bool isDown) {
    act(modifierPlanner_.modifierStateChanged(isDown));
}

void AppHotkeyInteractionCoordinator::noteRegularKeyDuringStandaloneModifierHold() {
    act(modifierPlanner_.regularKeyDown());
}

void AppHotkeyInteractionCoordinator::resetStandaloneModifierHotkeyState() {
    cancelActivationTask();
    modifierPlanner_.reset();
}

void AppHotkeyInteractionCoordinator::act(Outcome outcome) {
    switch (outcome) {
    case Outcome::none:
    // A hold begins only from the timer, in activationDelayElapsed, which handles this outcome
    // itself.
    case Outcome::activateHold:
        return;
    case Outcome::scheduleActivation:
        // The delay starts anew with each press; an earlier timer must not fire for the new one.
        cancelActivationTask();
        standaloneActivationTask_.emplace(
            scheduleAfter_(ContinuousClock::durationFromSeconds(modifierPlanner_.activationDelay),
                           [this] { activationDelayElapsed(); }));
        return;
    case Outcome::cancelActivation:
        cancelActivationTask();
        return;
    case Outcome::cancelActiveHold:
        cancelActivationTask();
        // A regular key during the hold means the modifier was part of another chord, so the
        // recording is cancelled and not stopped as finished.
        cancelStandaloneModifierHold();
        return;
    case Outcome::activateTap:
        cancelActivationTask();
        qCInfo(hotkeyInteractionLog) << "Standalone modifier hotkey tapped — activating recording";
        // A tap is played to the key planner as one press and release, so it follows the same tap
        // rules as an ordinary hotkey.
        keyDown(false);
        keyUp();
        return;
    case Outcome::deactivate:
        cancelActivationTask();
        handleModifierRelease();
        return;
    }
}

void AppHotkeyInteractionCoordinator::activationDelayElapsed() {
    // The planner has the last word when the delay ends; with any other answer no recording
    // starts.
    if (modifierPlanner_.activationDelayElapsed() != Outcome::activateHold) {
        return;
    }
    qCInfo(hotkeyInteractionLog) << "Standalone modifier hotkey held — activating recording";
    beginStandaloneModifierHold();
}

void AppHotkeyInteractionCoordinator::cancelActivationTask() {
    if (!standaloneActivationTask_) {
        return;
    }
    // The handle stays in the slot after its timer has fired, so this cancel can also meet work
    // that has already run.
    std::optional<ScheduledHandle> pending = std::exchange(standaloneActivationTask_, std::nullopt);
    pending->cancel();
}

} // namespace velmora
