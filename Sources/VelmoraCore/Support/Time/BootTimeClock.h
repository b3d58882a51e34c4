#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

namespace velmora {

// The machine's CLOCK_BOOTTIME, which goes on counting while the computer is
// suspended. Alarms are timerfds on that clock watched by the main thread's
// event loop, so a deadline that passes during a suspend fires on wake-up.
// When the process has no descriptor left for a timer, an alarm waits on a
// Qt timer instead and checks this clock when it fires.
class BootTimeClock final : public ContinuousClock {
public:
    Instant now() const override;
    std::unique_ptr<ClockAlarm> wakeAt(Instant deadline, std::function<void()> wake) override;
};

} // namespace velmora
