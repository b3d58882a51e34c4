#pragma once

#include <chrono>
#include <memory>

namespace kestrune {

// Where the package reads the current date and time. Types that stamp their
// records take one, so tests can set the time instead of waiting for it.
class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~WallClock() = default;

    virtual TimePoint now() const = 0;

    // The system's real-time clock, shared by the whole process.
    static const WallClock& system();
    static std::shared_ptr<const WallClock> systemShared();
};

} // namespace kestrune
