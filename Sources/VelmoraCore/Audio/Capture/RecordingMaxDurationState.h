#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <optional>

namespace velmora {

// The account of recording time against a maximum: only time spent
// recording counts, paused time does not. Times are in seconds; every
// remaining time is at least 0, and 0 whenever there is no limit.
struct RecordingMaxDurationState {
    using Instant = ContinuousClock::Instant;

    // The limit; never negative; 0 means none.
    double maxDuration = 0;
    // Recording time of the segments already closed by a pause.
    double accumulatedActiveDuration = 0;
    // Start of the segment being recorded now; none while paused or stopped.
    std::optional<Instant> activeSegmentStartedAt;

    RecordingMaxDurationState() = default;
    // A negative or not-a-number limit counts as none.
    explicit RecordingMaxDurationState(double maxDuration);

    bool operator==(const RecordingMaxDurationState&) const = default;

    bool isEnabled() const { return maxDuration > 0; }

    // Begins the account at `at`; returns the whole limit.
    double start(Instant at);
    // Closes the open segment, adding its time; nothing when none is open.
    void pause(Instant at);
    // Opens a segment at `at` unless one is open; returns the time left.
    double resume(Instant at);
    // Clears the account; the limit stays.
    void stop();
    double remainingDuration(Instant at) const;

private:
    double elapsed(Instant at) const;
};

} // namespace velmora
