#pragma once

#include "VelmoraCore/Support/Time/ClockAlarm.h"

#include <QMetaObject>
#include <QScopedPointer>
#include <QSocketNotifier>

#include <functional>

namespace velmora {

// Watches an armed one-shot timerfd from the event loop of the thread that
// creates it and calls the wake-up function once when the timer expires.
// Owns the descriptor.
class TimerfdAlarm final : public ClockAlarm {
public:
    TimerfdAlarm(int timerDescriptor, std::function<void()> wake);
    ~TimerfdAlarm() override;

private:
    void expire();

    int descriptor_;
    std::function<void()> wake_;
    // Deleted later: the alarm may be destroyed while the notifier is still
    // emitting the activation that led to it.
    QScopedPointer<QSocketNotifier, QScopedPointerDeleteLater> notifier_;
    QMetaObject::Connection activation_;
};

} // namespace velmora
