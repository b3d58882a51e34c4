/*
 * Reads CLOCK_BOOTTIME and sets alarms at absolute points on it. wakeAt() asks the kernel for an
 * armed timerfd and hands the descriptor to a TimerfdAlarm, which owns it from then on. If no
 * timer can be armed, it logs the reason and falls back to a MonotonicTimerAlarm that checks
 * now(). Readings and expiries share one origin, so a deadline goes to the kernel without
 * conversion to a wait.
 */
#include "BootTimeClock.h"

#include "MonotonicTimerAlarm.h"
#include "TimerfdAlarm.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcClock, "com.dantrel.BootTimeClock")

timespec timespecSinceBoot(ContinuousClock::Instant instant) {
    using namespace std::chrono;
    // A zero expiry would disarm the timer; one nanosecond after boot has
    // long passed and expires at once, as an overdue deadline should.
    const nanoseconds sinceBoot = std::max(instant.time_since_epoch(), nanoseconds(1));
    // Truncation leaves a remainder below one second, as tv_nsec requires: 2,500,000,000 ns
    // becomes 2 s and 500,000,000 ns.
    const seconds wholeSeconds = duration_cast<seconds>(sinceBoot);
    return timespec{static_cast<time_t>(wholeSeconds.count()),
                    static_cast<long>((sinceBoot - wholeSeconds).count())};
}

// An armed one-shot timerfd on CLOCK_BOOTTIME, or -1 with errno set.
int armBootTimeTimer(ContinuousClock::Instant deadline) {
    const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    itimerspec expiry = {};
    expiry.it_value = timespecSinceBoot(deadline);
    // it_interval is still zero, so the timer expires once.
    if (::timerfd_settime(descriptor, TFD_TIMER_ABSTIME, &expiry, nullptr) != 0) {
        // close() may overwrite the errno that the caller reports.
        const int savedErrno = errno;
        ::close(descriptor);
        errno = savedErrno;
        return -1;
    }
    return descriptor;
}

} // namespace

ContinuousClock::Instant BootTimeClock::now() const {
    timespec reading = {};
    ::clock_gettime(CLOCK_BOOTTIME, &reading);
    return Instant(std::chrono::seconds(reading.tv_sec) +
                   std::chrono::nanoseconds(reading.tv_nsec));
}

std::unique_ptr<ClockAlarm> BootTimeClock::wakeAt(Instant deadline, std::function<void()> wake) {
    Q_ASSERT(QCoreApplication::instance() != nullptr &&
             QThread::currentThread() == QCoreApplication::instance()->thread());
    const int descriptor = armBootTimeTimer(deadline);
    if (descriptor < 0) {
        const int error = errno;
        qCWarning(lcClock).nospace()
            << "No boot-time timer available (" << std::strerror(error)
            << "); waiting on the monotonic clock, which stops during suspend";
        // This alarm keeps a reference to the clock, so the clock must outlive it.
        return std::make_unique<MonotonicTimerAlarm>(*this, deadline, std::move(wake));
    }
    return std::make_unique<TimerfdAlarm>(descriptor, std::move(wake));
}

} // namespace velmora
