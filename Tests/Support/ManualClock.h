#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dantrel::test {

// A continuous clock that moves only when the test moves it. advance() fires
// each alarm that falls due, synchronously on the calling (main) thread, in
// deadline order, alarms with the same deadline in the order they were armed.
// While an alarm fires, now() reads its deadline; alarms armed meanwhile fire
// in the same advance when they fall due within it. Work scheduled with no
// delay therefore runs at the next advance, advance(0) included.
//
// Kept in this header alone: the support library is built without the
// program's sources on its include path; the test programs that use this
// clock have them.
class ManualClock final : public velmora::ContinuousClock {
public:
    explicit ManualClock(Instant start = Instant(std::chrono::hours(1))) : now_(start) {}

    Instant now() const override { return now_; }

    std::unique_ptr<velmora::ClockAlarm> wakeAt(Instant deadline,
                                                std::function<void()> wake) override {
        auto alarm = std::make_shared<PendingAlarm>(deadline, nextSequence_++, std::move(wake));
        pending_.push_back(alarm);
        return std::make_unique<Alarm>(std::move(alarm));
    }

    // Moves the clock forward by `duration` (nothing for a negative one).
    void advance(Duration duration) {
        const Instant target = deadlineAfter(duration);
        while (const std::shared_ptr<PendingAlarm> due = takeEarliestDue(target)) {
            now_ = std::max(now_, due->deadline);
            const std::function<void()> wake = std::exchange(due->wake, {});
            if (wake) {
                wake();
            }
        }
        now_ = std::max(now_, target);
    }

    // The deadline of the earliest alarm armed and neither fired nor
    // disarmed; none when there is no such alarm.
    std::optional<Instant> earliestPendingDeadline() const {
        std::optional<Instant> earliest;
        for (const auto& alarm : pending_) {
            if (alarm->armed && (!earliest || alarm->deadline < *earliest)) {
                earliest = alarm->deadline;
            }
        }
        return earliest;
    }

    // Alarms armed and neither fired nor disarmed.
    std::size_t pendingAlarmCount() const {
        return static_cast<std::size_t>(std::count_if(
            pending_.begin(), pending_.end(), [](const auto& alarm) { return alarm->armed; }));
    }

private:
    struct PendingAlarm {
        PendingAlarm(Instant deadline, std::uint64_t sequence, std::function<void()> wake)
            : deadline(deadline), sequence(sequence), wake(std::move(wake)) {}

        Instant deadline;
        std::uint64_t sequence;
        std::function<void()> wake; // empty once fired or disarmed
        bool armed = true;
    };

    class Alarm final : public velmora::ClockAlarm {
    public:
        explicit Alarm(std::shared_ptr<PendingAlarm> pending) : pending_(std::move(pending)) {}
        ~Alarm() override {
            pending_->armed = false;
            const std::function<void()> released = std::exchange(pending_->wake, {});
        }

    private:
        std::shared_ptr<PendingAlarm> pending_;
    };

    void dropDisarmed() {
        std::erase_if(pending_, [](const auto& alarm) { return !alarm->armed; });
    }

    std::shared_ptr<PendingAlarm> takeEarliestDue(Instant target) {
        dropDisarmed();
        const auto earliest =
            std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
                return std::pair(a->deadline, a->sequence) < std::pair(b->deadline, b->sequence);
            });
        if (earliest == pending_.end() || (*earliest)->deadline > target) {
            return nullptr;
        }
        std::shared_ptr<PendingAlarm> due = *earliest;
        pending_.erase(earliest);
        due->armed = false;
        return due;
    }

    Instant now_;
    std::uint64_t nextSequence_ = 0;
    std::vector<std::shared_ptr<PendingAlarm>> pending_;
};

} // namespace dantrel::test
