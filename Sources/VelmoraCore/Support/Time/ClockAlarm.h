#pragma once

namespace velmora {

// One armed wake-up of a ContinuousClock. Destroying it disarms it: the
// wake-up function is released at once and never called afterwards. The
// wake-up function itself may destroy the alarm that called it.
class ClockAlarm {
public:
    ClockAlarm() = default;
    virtual ~ClockAlarm() = default;
    ClockAlarm(const ClockAlarm&) = delete;
    ClockAlarm& operator=(const ClockAlarm&) = delete;
};

} // namespace velmora
