/*
 * Turns readability of a timer descriptor into one call of the wake-up function: the notifier's
 * activation runs expire(), which empties wake_ before calling it.
 */
#include "TimerfdAlarm.h"

#include <unistd.h>

#include <cstdint>
#include <utility>

namespace velmora {

TimerfdAlarm::TimerfdAlarm(int timerDescriptor, std::function<void()> wake)
    : descriptor_(timerDescriptor)
    , wake_(std::move(wake))
    , notifier_(new QSocketNotifier(timerDescriptor, QSocketNotifier::Read)) {
    activation_ =
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expire(); });
}

TimerfdAlarm::~TimerfdAlarm() {
    // The notifier is deleted later than this object, so it must stop watching before the
    // descriptor is closed and its number can be reused.
    notifier_->setEnabled(false);
    QObject::disconnect(activation_);
    ::close(descriptor_);
}

void TimerfdAlarm::expire() {
    notifier_->setEnabled(false);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t bytesRead =
        ::read(descriptor_, &expirations, sizeof expirations);
    // The wake-up may destroy this alarm, so nothing of it is touched after.
    const std::function<void()> wake = std::exchange(wake_, {});
    if (wake) {
        wake();
    }
}

} // namespace velmora
