#pragma once

#include "Kestrune/Shared/Time/WallClock.h"

#include <atomic>
#include <chrono>

namespace kestrune::test {

// A wall clock that stands still until the test moves it.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(TimePoint start = TimePoint(std::chrono::seconds(1'800'000'000)))
        : now_(start) {}

    TimePoint now() const override { return now_.load(); }

    void set(TimePoint time) { now_.store(time); }
    void advance(TimePoint::duration step) { now_.store(now_.load() + step); }

private:
    std::atomic<TimePoint> now_;
};

} // namespace kestrune::test
