/*
 * Keeps recording time as a closed total plus at most one open segment, and derives the time left
 * from both. With a limit of 60, starting at 0, pausing at 20 and resuming at 50 leaves 40; at 70
 * it leaves 20.
 */
#include "RecordingMaxDurationState.h"

#include <algorithm>
#include <chrono>

namespace velmora {

RecordingMaxDurationState::RecordingMaxDurationState(double maxDuration)
    : maxDuration(maxDuration >= 0 ? maxDuration : 0) {}

double RecordingMaxDurationState::start(Instant at) {
    accumulatedActiveDuration = 0;
    activeSegmentStartedAt = at;
    return remainingDuration(at);
}

void RecordingMaxDurationState::pause(Instant at) {
    if (!activeSegmentStartedAt) {
        return;
    }
    // Must precede the reset, after which elapsed() returns 0 and the segment would be lost.
    accumulatedActiveDuration += elapsed(at);
    activeSegmentStartedAt.reset();
}

double RecordingMaxDurationState::resume(Instant at) {
    if (!activeSegmentStartedAt) {
        activeSegmentStartedAt = at;
    }
    return remainingDuration(at);
}

void RecordingMaxDurationState::stop() {
    accumulatedActiveDuration = 0;
    activeSegmentStartedAt.reset();
}

double RecordingMaxDurationState::remainingDuration(Instant at) const {
    if (!(maxDuration > 0)) {
        return 0;
    }
    return std::max(maxDuration - accumulatedActiveDuration - elapsed(at), 0.0);
}

double RecordingMaxDurationState::elapsed(Instant at) const {
    if (!activeSegmentStartedAt) {
        return 0;
    }
    // An instant before the segment's start counts as 0, so it never adds time to the remainder.
    return std::max(std::chrono::duration<double>(at - *activeSegmentStartedAt).count(), 0.0);
}

} // namespace velmora
