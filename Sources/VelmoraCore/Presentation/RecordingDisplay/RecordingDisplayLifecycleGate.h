#pragma once

namespace velmora {

// Keeps the recording display from vanishing on the idle state that precedes
// a recording: it hides only on an idle state that follows a non-idle one.
struct RecordingDisplayLifecycleGate {
    bool hasObservedNonIdleState = false;

    bool operator==(const RecordingDisplayLifecycleGate&) const = default;

    void markFlowAsActive() { hasObservedNonIdleState = true; }
    void reset() { hasObservedNonIdleState = false; }

    // Consulted on every recording-state change.
    bool shouldHide(bool nextStateIsIdle);
};

} // namespace velmora
