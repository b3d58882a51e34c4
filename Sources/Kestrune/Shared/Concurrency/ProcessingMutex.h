#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace kestrune {

// The mutex that serializes a component's operations (an engine's loading
// and processing, a commit layer's text changes). Other threads wait their
// turn; the thread that already holds it (a callback run from inside an
// operation calling back in) gets ReentrantCallError at once instead of a
// deadlock. Meets the Lockable requirements, so std::lock_guard and
// std::unique_lock take it.
class ProcessingMutex {
public:
    ProcessingMutex() = default;
    ProcessingMutex(const ProcessingMutex&) = delete;
    ProcessingMutex& operator=(const ProcessingMutex&) = delete;

    // Throws ReentrantCallError when the calling thread holds the mutex.
    void lock();
    bool try_lock();
    void unlock();

    // Whether the calling thread holds the mutex.
    bool isHeldByCurrentThread() const;

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

} // namespace kestrune
