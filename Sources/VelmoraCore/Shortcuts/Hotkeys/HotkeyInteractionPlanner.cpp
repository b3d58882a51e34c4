/*
 * Answers each press, release or timer expiry with one action, chosen from the behaviour, the
 * caller's recording state and three flags. keyDown() sets the flags that keyUp() and the expiry
 * methods later read, so events must be fed in the order they happen.
 */
#include "HotkeyInteractionPlanner.h"

namespace velmora {

using Action = HotkeyInteractionPlanner::Action;

Action HotkeyInteractionPlanner::keyDown(bool isRecording, bool isRepeat) {
    if (isRepeat) {
        return Action::none();
    }
    switch (behavior) {
    case HotkeyInteractionBehavior::automatic:
        // Clearing the flags makes the release that follows return none; otherwise it would look
        // like a short press and toggle a second time.
        if (isRecording) {
            cancel();
            return Action::toggleRecording();
        }
        isHotkeyDown = true;
        pushToTalkStarted = false;
        return Action::schedulePushToTalk(holdThreshold);
    case HotkeyInteractionBehavior::toggle:
        return Action::toggleRecording();
    case HotkeyInteractionBehavior::pushToTalk:
        return isRecording ? Action::none() : Action::startPushToTalk();
    case HotkeyInteractionBehavior::doubleTap:
        if (!awaitingSecondTap) {
            awaitingSecondTap = true;
            return Action::scheduleDoubleTapWindow(doubleTapWindow);
        }
        awaitingSecondTap = false;
        return Action::toggleRecording();
    }
    return Action::none();
}

Action HotkeyInteractionPlanner::keyUp(bool isRecording) {
    // The flags are copied before they are cleared, since the decision below needs their values
    // from before the release.
    const bool wasDown = isHotkeyDown;
    const bool wasPushToTalk = pushToTalkStarted;
    isHotkeyDown = false;
    pushToTalkStarted = false;
    switch (behavior) {
    case HotkeyInteractionBehavior::toggle:
    case HotkeyInteractionBehavior::doubleTap:
        return Action::none();
    case HotkeyInteractionBehavior::automatic:
        if (!wasPushToTalk) {
            return wasDown ? Action::toggleRecording() : Action::none();
        }
        break;
    case HotkeyInteractionBehavior::pushToTalk:
        break;
    }
    return isRecording ? Action::stopPushToTalk() : Action::none();
}

Action HotkeyInteractionPlanner::holdThresholdReached(bool isRecording) {
    // A late expiry is filtered here: a release at 0.15 s has already toggled and cleared
    // isHotkeyDown, so the expiry at 0.22 s starts nothing.
    if (behavior != HotkeyInteractionBehavior::automatic || !isHotkeyDown || pushToTalkStarted ||
        isRecording) {
        return Action::none();
    }
    pushToTalkStarted = true;
    return Action::startPushToTalk();
}

void HotkeyInteractionPlanner::doubleTapWindowExpired() {
    awaitingSecondTap = false;
}

void HotkeyInteractionPlanner::cancel() {
    isHotkeyDown = false;
    pushToTalkStarted = false;
    awaitingSecondTap = false;
}

} // namespace velmora
