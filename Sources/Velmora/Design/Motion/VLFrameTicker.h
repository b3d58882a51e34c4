#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <functional>
#include <memory>

namespace velmora {

// A repeating tick on a continuous clock at a fixed rate (60 or 30 a second
// for animation frames). Ticks keep their schedule: a late tick does not
// push the next one back; after a stall longer than one interval the
// schedule restarts from the present instead of firing the missed ticks in
// a burst. Main thread only; destroying the ticker stops it.
class VLFrameTicker {
public:
    VLFrameTicker(ContinuousClock& clock, ContinuousClock::Duration interval,
                  std::function<void()> tick);
    ~VLFrameTicker();
    VLFrameTicker(const VLFrameTicker&) = delete;
    VLFrameTicker& operator=(const VLFrameTicker&) = delete;

    // Starts ticking one interval from now; a running schedule is replaced.
    void start();
    void stop();
    bool isRunning() const { return alarm_ != nullptr; }

    ContinuousClock& clock() const { return clock_; }

    static constexpr ContinuousClock::Duration sixtyPerSecond{16'666'667};
    static constexpr ContinuousClock::Duration thirtyPerSecond{33'333'333};

private:
    void arm(ContinuousClock::Instant deadline);
    void fire(ContinuousClock::Instant deadline);

    ContinuousClock& clock_;
    const ContinuousClock::Duration interval_;
    const std::function<void()> tick_;
    std::unique_ptr<ClockAlarm> alarm_;
};

} // namespace velmora
