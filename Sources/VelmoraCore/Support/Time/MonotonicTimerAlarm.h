#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QMetaObject>
#include <QScopedPointer>
#include <QTimer>

#include <functional>

namespace velmora {

// Waits on a Qt timer (the monotonic clock, which stops during a suspend)
// until `clock` reaches a deadline, then calls the wake-up function once. It
// re-checks `clock` whenever the timer fires, so it never wakes early; after
// a suspend it wakes late by the time asleep. The stand-in for a timerfd when
// the process has no descriptor left.
class MonotonicTimerAlarm final : public ClockAlarm {
public:
    MonotonicTimerAlarm(const ContinuousClock& clock, ContinuousClock::Instant deadline,
                        std::function<void()> wake);
    ~MonotonicTimerAlarm() override;

private:
    void startTimerForRemainingTime();
    void timerFired();

    const ContinuousClock& clock_;
    ContinuousClock::Instant deadline_;
    std::function<void()> wake_;
    // Deleted later: the alarm may be destroyed while the timer is still
    // emitting the timeout that led to it.
    QScopedPointer<QTimer, QScopedPointerDeleteLater> timer_;
    QMetaObject::Connection timeout_;
};

} // namespace velmora
