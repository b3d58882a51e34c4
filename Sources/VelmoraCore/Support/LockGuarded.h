#pragma once

#include <mutex>
#include <utility>

namespace velmora {

// A value shared between threads behind a lock of its own. Readers get a
// copy taken under the lock, so a callback read this way is called after the
// lock is released.
template <typename T>
class LockGuarded {
public:
    LockGuarded() = default;
    explicit LockGuarded(T value) : value_(std::move(value)) {}
    LockGuarded(const LockGuarded&) = delete;
    LockGuarded& operator=(const LockGuarded&) = delete;

    T get() const {
        const std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    // Runs change on the value under the lock and returns what it returns.
    template <typename Change>
    auto withLock(Change&& change) {
        const std::lock_guard lock(mutex_);
        return std::forward<Change>(change)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace velmora
