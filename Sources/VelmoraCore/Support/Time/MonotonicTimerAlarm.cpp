#include "MonotonicTimerAlarm.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace velmora {

MonotonicTimerAlarm::MonotonicTimerAlarm(const ContinuousClock& clock,
                                         ContinuousClock::Instant deadline,
                                         std::function<void()> wake)
    : clock_(clock), deadline_(deadline), wake_(std::move(wake)), timer_(new QTimer) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timeout_ = QObject::connect(timer_.get(), &QTimer::timeout, [this] { timerFired(); });
    startTimerForRemainingTime();
}

MonotonicTimerAlarm::~MonotonicTimerAlarm() {
    timer_->stop();
    QObject::disconnect(timeout_);
}

void MonotonicTimerAlarm::startTimerForRemainingTime() {
    using namespace std::chrono;
    // QTimer takes whole milliseconds in an int; a longer wait is covered in
    // several rounds.
    constexpr milliseconds longestInterval(std::numeric_limits<int>::max());
    const milliseconds remaining = ceil<milliseconds>(deadline_ - clock_.now());
    timer_->start(std::clamp(remaining, milliseconds::zero(), longestInterval));
}

void MonotonicTimerAlarm::timerFired() {
    if (clock_.now() < deadline_) {
        startTimerForRemainingTime();
        return;
    }
    // The wake-up may destroy this alarm, so nothing of it is touched after.
    const std::function<void()> wake = std::exchange(wake_, {});
    if (wake) {
        wake();
    }
}

} // namespace velmora
