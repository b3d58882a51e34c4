#pragma once

#include "ClockAlarm.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// A clock that keeps counting while the computer sleeps, with one-shot
// wake-ups on the main thread. Every delay and timeout of the program reads
// time and waits through one of these, so tests drive time with a manual
// clock instead of sleeping.
class ContinuousClock {
public:
    using Duration = std::chrono::nanoseconds;
    // A reading of the clock: the time since the clock's own origin (boot,
    // for the machine's clock).
    using Instant = std::chrono::time_point<ContinuousClock, Duration>;

    ContinuousClock() = default;
    virtual ~ContinuousClock() = default;
    ContinuousClock(const ContinuousClock&) = delete;
    ContinuousClock& operator=(const ContinuousClock&) = delete;

    virtual Instant now() const = 0;

    // Calls `wake` once on the main thread, from its event loop, when the
    // clock has reached `deadline`. A deadline already reached wakes at the
    // next turn of the event loop, never during this call. Called on the main
    // thread only.
    [[nodiscard]] virtual std::unique_ptr<ClockAlarm> wakeAt(Instant deadline,
                                                             std::function<void()> wake) = 0;

    // now() plus `delay`. A negative delay counts as none, and a sum beyond
    // the latest instant the clock can express stops there.
    Instant deadlineAfter(Duration delay) const;

    // `seconds` rounded to the nearest nanosecond. Values beyond the range of
    // a duration (infinities too) stop at its ends; not-a-number is zero.
    static Duration durationFromSeconds(double seconds);

    // The machine's boot-time clock.
    static ContinuousClock& shared();
};

} // namespace velmora
