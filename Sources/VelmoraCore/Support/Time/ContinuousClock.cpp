/*
 * Does the saturating arithmetic behind deadlines and durations, and looks up the installed shared
 * clock.
 */
#include "ContinuousClock.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

ContinuousClock::Instant ContinuousClock::deadlineAfter(Duration delay) const {
    const Duration wait = std::max(delay, Duration::zero());
    const Duration sinceOrigin = now().time_since_epoch();
    // Compares with the room left because adding first could overflow, which is undefined for
    // signed values. A reading at or below zero skips the test: its sum cannot pass the maximum,
    // and subtracting a negative reading from max() would itself overflow.
    if (sinceOrigin > Duration::zero() && wait > Duration::max() - sinceOrigin) {
        return Instant::max();
    }
    return Instant(sinceOrigin + wait);
}

ContinuousClock::Duration ContinuousClock::durationFromSeconds(double seconds) {
    if (std::isnan(seconds)) {
        return Duration::zero();
    }
    using Rep = Duration::rep;
    const double nanoseconds = std::round(seconds * 1e9);
    // 2^63 converts exactly, so these comparisons keep the cast below in range.
    if (nanoseconds >= static_cast<double>(std::numeric_limits<Rep>::max())) {
        return Duration::max();
    }
    if (nanoseconds <= static_cast<double>(std::numeric_limits<Rep>::min())) {
        return Duration::min();
    }
    return Duration(static_cast<Rep>(nanoseconds));
}

ContinuousClock& ContinuousClock::shared() {
    return RootInstance<ContinuousClock>::installed("ContinuousClock");
}

} // namespace velmora
