/*
 * Builds workloads of each kind and fills in a missing length from seconds. A length already
 * present is kept, and the seconds are then ignored.
 */
#include "BatchTranscriptionWorkload.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Whole minutes, away from zero, at least 1, clamped to what the count holds.
std::optional<qint64> wholeMinutes(double durationSeconds) {
    if (!std::isfinite(durationSeconds)) {
        return std::nullopt;
    }
    const double minutes = durationSeconds / 60.0;
    // Rounding up lets 3541 seconds (59.02 minutes) count as 60.
    const double awayFromZero = minutes < 0.0 ? std::floor(minutes) : std::ceil(minutes);
    constexpr auto largest = std::numeric_limits<qint64>::max();
    // The largest qint64 becomes 2^63 as a double, so this comparison catches every value the cast
    // below could not hold.
    if (awayFromZero >= static_cast<double>(largest)) {
        return largest;
    }
    // Zero and negative lengths end as 1: -90 seconds gives -1.5, then -2, then 0, then 1.
    return std::max<qint64>(static_cast<qint64>(std::max(awayFromZero, 0.0)), 1);
}

} // namespace

BatchTranscriptionWorkload
BatchTranscriptionWorkload::fileImport(std::optional<qint64> durationMinutes) {
    return {.kind = Kind::fileImport, .durationMinutes = durationMinutes};
}

BatchTranscriptionWorkload
BatchTranscriptionWorkload::meetingImport(std::optional<qint64> durationMinutes) {
    return {.kind = Kind::meetingImport, .durationMinutes = durationMinutes};
}

BatchTranscriptionWorkload
BatchTranscriptionWorkload::meetingTrack(std::optional<qint64> durationMinutes) {
    return {.kind = Kind::meetingTrack, .durationMinutes = durationMinutes};
}

BatchTranscriptionWorkload BatchTranscriptionWorkload::resolved(double durationSeconds) const {
    if (durationMinutes) {
        return *this;
    }
    return {.kind = kind, .durationMinutes = wholeMinutes(durationSeconds)};
}

} // namespace velmora
