#pragma once

#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

namespace velmora {

// Recognises a recording hotkey that is one modifier key on its own (right
// Alt, left Super, ...). Such a key is also pressed all the time as part of
// ordinary chords, so: a press arms a hold after activationDelay (automatic
// and push-to-talk only); a release before that is a tap, fed to the
// interaction planner as a press and a release; a release after it ends the
// hold; any regular key pressed while the modifier is down cancels it. A
// plain value: the caller runs the activation timer.
struct StandaloneModifierHotkeyPlanner {
    enum class Outcome {
        none,
        // Start the activation timer; call activationDelayElapsed() when it
        // fires.
        scheduleActivation,
        // Drop the activation timer: the press is no hotkey press.
        cancelActivation,
        // A regular key came during an active hold: cancel the recording.
        cancelActiveHold,
        // The hold crossed the delay: start push-to-talk.
        activateHold,
        // A quick press and release: one tap of the hotkey.
        activateTap,
        // The hold ended: stop the recording.
        deactivate,
    };

    // Seconds a press must last to become a hold.
    static constexpr double defaultActivationDelay = 0.09;

    HotkeyInteractionBehavior behavior = HotkeyInteractionBehavior::automatic;
    double activationDelay = defaultActivationDelay;
    bool isPressed = false;
    bool hasActivated = false;
    bool regularKeyObservedWhilePressed = false;

    Outcome modifierStateChanged(bool isDown);
    Outcome activationDelayElapsed();
    Outcome regularKeyDown();
    // Clears the three flags; the behaviour and delay stay.
    void reset();

    bool operator==(const StandaloneModifierHotkeyPlanner&) const = default;

private:
    bool holdsAfterDelay() const;
};

} // namespace velmora
