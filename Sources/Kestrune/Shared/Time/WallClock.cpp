/*
 * Provides one process-wide clock that reads std::chrono::system_clock and is created on first
 * use.
 */
#include "WallClock.h"

namespace kestrune {

namespace {

class SystemWallClock final : public WallClock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

} // namespace

const WallClock& WallClock::system() {
    // The reference outlives the temporary pointer because the static in systemShared() also owns
    // the clock.
    return *systemShared();
}

std::shared_ptr<const WallClock> WallClock::systemShared() {
    static const std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    return clock;
}

} // namespace kestrune
