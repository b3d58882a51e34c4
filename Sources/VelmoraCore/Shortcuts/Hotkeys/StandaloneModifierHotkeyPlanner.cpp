#include "StandaloneModifierHotkeyPlanner.h"

namespace velmora {

using Outcome = StandaloneModifierHotkeyPlanner::Outcome;

bool StandaloneModifierHotkeyPlanner::holdsAfterDelay() const {
    return behavior == HotkeyInteractionBehavior::automatic ||
           behavior == HotkeyInteractionBehavior::pushToTalk;
}

Outcome StandaloneModifierHotkeyPlanner::modifierStateChanged(bool isDown) {
    if (isDown) {
        if (isPressed) {
            return Outcome::none;
        }
        isPressed = true;
        hasActivated = false;
        regularKeyObservedWhilePressed = false;
        return holdsAfterDelay() ? Outcome::scheduleActivation : Outcome::none;
    }
    if (!isPressed) {
        return Outcome::none;
    }
    const bool activated = hasActivated;
    const bool interrupted = regularKeyObservedWhilePressed;
    reset();
    if (interrupted) {
        return Outcome::cancelActivation;
    }
    return activated ? Outcome::deactivate : Outcome::activateTap;
}

Outcome StandaloneModifierHotkeyPlanner::activationDelayElapsed() {
    if (!holdsAfterDelay() || !isPressed || hasActivated || regularKeyObservedWhilePressed) {
        return Outcome::none;
    }
    hasActivated = true;
    return Outcome::activateHold;
}

Outcome StandaloneModifierHotkeyPlanner::regularKeyDown() {
    if (!isPressed || regularKeyObservedWhilePressed) {
        return Outcome::none;
    }
    regularKeyObservedWhilePressed = true;
    return hasActivated ? Outcome::cancelActiveHold : Outcome::cancelActivation;
}

void StandaloneModifierHotkeyPlanner::reset() {
    isPressed = false;
    hasActivated = false;
    regularKeyObservedWhilePressed = false;
}

} // namespace velmora
