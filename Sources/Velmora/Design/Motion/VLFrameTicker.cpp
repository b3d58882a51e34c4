/*
 * Repeats a tick by chaining single alarms: each one that fires arms its successor and then calls
 * the callback. The ticker runs exactly while it holds an alarm.
 */
#include "VLFrameTicker.h"

#include <algorithm>

namespace velmora {

VLFrameTicker::VLFrameTicker(ContinuousClock& clock, ContinuousClock::Duration interval,
                             std::function<void()> tick)
    : clock_(clock)
    , interval_(std::max(interval, ContinuousClock::Duration(1)))
    , tick_(std::move(tick)) {}

VLFrameTicker::~VLFrameTicker() = default;

void VLFrameTicker::start() {
    arm(clock_.deadlineAfter(interval_));
}

void VLFrameTicker::stop() {
    alarm_.reset();
}

void VLFrameTicker::arm(ContinuousClock::Instant deadline) {
    alarm_ = clock_.wakeAt(deadline, [this, deadline] { fire(deadline); });
}

void VLFrameTicker::fire(ContinuousClock::Instant deadline) {
    ContinuousClock::Instant next = deadline + interval_;
    const ContinuousClock::Instant now = clock_.now();
    // With a 10 ms interval, a tick due at 100 but run at 105 is followed by one at 110; run at
    // 125, by one at 135.
    if (next <= now) {
        next = now + interval_;
    }
    // Armed before the tick runs, so a tick that stops the ticker wins.
    arm(next);
    tick_();
}

} // namespace velmora
