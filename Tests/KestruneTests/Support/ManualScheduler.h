#pragma once

#include "Kestrune/Shared/Time/Scheduler.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace kestrune::test {

// A scheduler whose time stands still until the test advances it; due tasks
// then run on the test's thread, earliest first (same moment: in the order
// they were scheduled), including tasks scheduled by tasks meanwhile.
class ManualScheduler final : public Scheduler {
public:
    // When false, cancelled tasks run anyway, as a cancellation that arrives
    // too late would let them.
    bool honoursCancellation = true;

    std::shared_ptr<ScheduledTask> schedule(std::chrono::nanoseconds delay, Task task) override {
        auto handle = std::make_shared<ScheduledTask>();
        const std::lock_guard lock(mutex_);
        entries_.emplace(Key{now_ + std::max(delay, std::chrono::nanoseconds::zero()), sequence_++},
                         Entry{handle, std::move(task)});
        return handle;
    }

    void advance(std::chrono::nanoseconds step) {
        std::unique_lock lock(mutex_);
        const std::chrono::nanoseconds target = now_ + step;
        while (!entries_.empty() && entries_.begin()->first.first <= target) {
            auto node = entries_.extract(entries_.begin());
            now_ = node.key().first;
            if (honoursCancellation && node.mapped().handle->isCancelled()) {
                continue;
            }
            lock.unlock();
            node.mapped().task();
            lock.lock();
        }
        now_ = target;
    }

    // Tasks waiting to run that nobody has cancelled.
    std::size_t pendingCount() const {
        const std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const auto& [key, entry] : entries_) {
            count += entry.handle->isCancelled() ? 0 : 1;
        }
        return count;
    }

private:
    using Key = std::pair<std::chrono::nanoseconds, std::uint64_t>;
    struct Entry {
        std::shared_ptr<ScheduledTask> handle;
        Task task;
    };

    mutable std::mutex mutex_;
    std::chrono::nanoseconds now_{0};
    std::uint64_t sequence_ = 0;
    std::map<Key, Entry> entries_;
};

} // namespace kestrune::test
