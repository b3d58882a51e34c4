#include "AppHotkeyInteractionCoordinator.h"

#include <utility>

namespace velmora {

namespace {

HotkeyInteractionPlanner plannerFor(HotkeyInteractionBehavior behavior) {
    return {behavior, HotkeyInteractionPlanner::defaultHoldThreshold,
            HotkeyInteractionPlanner::defaultDoubleTapWindow};
}

} // namespace

using Action = HotkeyInteractionPlanner::Action;

AppHotkeyInteractionCoordinator::AppHotkeyInteractionCoordinator(
    HotkeyInteractionBehavior behavior, std::function<bool()> isRecordingActive,
    Operation toggleRecording, Operation startPushToTalk, Operation stopPushToTalk,
    Operation cancelPushToTalk, ScheduledHandle::ScheduleAfter scheduleAfter)
    : isRecordingActive_(std::move(isRecordingActive))
    , toggleRecording_(std::move(toggleRecording))
    , startPushToTalk_(std::move(startPushToTalk))
    , stopPushToTalk_(std::move(stopPushToTalk))
    , cancelPushToTalk_(std::move(cancelPushToTalk))
    , scheduleAfter_(scheduleAfter ? std::move(scheduleAfter)
                                   : ScheduledHandle::delayedMainActorTask())
    , planner_(plannerFor(behavior)) {}

AppHotkeyInteractionCoordinator::~AppHotkeyInteractionCoordinator() {
    // The scheduled work refers to this coordinator.
    cancelPendingPushStartTask();
}

void AppHotkeyInteractionCoordinator::keyDown(bool isRepeat) {
    execute(planner_.keyDown(isRecordingActive(), isRepeat));
}

void AppHotkeyInteractionCoordinator::keyUp() {
    execute(planner_.keyUp(isRecordingActive()));
}

void AppHotkeyInteractionCoordinator::execute(const Action& action) {
    switch (action.kind) {
    case Action::Kind::schedulePushToTalk:
        schedule(action.delay,
                 [this] { execute(planner_.holdThresholdReached(isRecordingActive())); });
        return;
    case Action::Kind::scheduleDoubleTapWindow:
        schedule(action.delay, [this] { planner_.doubleTapWindowExpired(); });
        return;
    case Action::Kind::none:
        return;
    case Action::Kind::toggleRecording:
        cancelPendingPushStartTask();
        toggleRecording_();
        return;
    case Action::Kind::startPushToTalk:
        cancelPendingPushStartTask();
        if (!isRecordingActive()) {
            startPushToTalk_();
        }
        return;
    case Action::Kind::stopPushToTalk:
        clearHoldState();
        if (isRecordingActive()) {
            stopPushToTalk_();
        }
        return;
    }
}

void AppHotkeyInteractionCoordinator::handleModifierRelease() {
    if (standaloneModifierHoldIsActive_) {
        standaloneModifierHoldIsActive_ = false;
        if (isRecordingActive()) {
            stopPushToTalk_();
        }
        return;
    }
    if (!planner_.pushToTalkStarted || !isRecordingActive()) {
        return;
    }
    clearHoldState();
    if (isRecordingActive()) {
        stopPushToTalk_();
    }
}

void AppHotkeyInteractionCoordinator::beginStandaloneModifierHold() {
    cancelPendingPushStartTask();
    planner_.isHotkeyDown = false;
    planner_.awaitingSecondTap = false;
    if (isRecordingActive()) {
        return;
    }
    standaloneModifierHoldIsActive_ = true;
    startPushToTalk_();
}

void AppHotkeyInteractionCoordinator::cancelStandaloneModifierHold() {
    const bool holdMayRecord = planner_.pushToTalkStarted || standaloneModifierHoldIsActive_;
    const bool wasRecording = holdMayRecord && isRecordingActive();
    clearHoldState();
    if (wasRecording) {
        cancelPushToTalk_();
    }
}

void AppHotkeyInteractionCoordinator::refresh(HotkeyInteractionBehavior behavior) {
    cancelPendingPushStartTask();
    standaloneModifierHoldIsActive_ = false;
    planner_ = plannerFor(behavior);
}

void AppHotkeyInteractionCoordinator::reset() {
    clearHoldState();
}

void AppHotkeyInteractionCoordinator::clearHoldState() {
    cancelPendingPushStartTask();
    standaloneModifierHoldIsActive_ = false;
    planner_.cancel();
}

void AppHotkeyInteractionCoordinator::schedule(double seconds, Operation operation) {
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

} // namespace velmora
