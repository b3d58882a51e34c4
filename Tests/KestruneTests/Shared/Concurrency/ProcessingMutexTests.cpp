/*
 * Checks a mutex that knows its owner: locking it again from the holding thread throws, while
 * another thread sees an ordinary mutex.
 */
#include "Kestrune/Shared/Concurrency/ProcessingMutex.h"
#include "Kestrune/Shared/Concurrency/ReentrantCallError.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace kestrune {
namespace {

TEST(ProcessingMutexTests, TheHoldingThreadIsRefusedInsteadOfDeadlocking) {
    ProcessingMutex mutex;
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(mutex.isHeldByCurrentThread());
        EXPECT_THROW(mutex.lock(), ReentrantCallError);
        EXPECT_FALSE(mutex.try_lock());
        // Another thread waits its turn rather than being refused.
        EXPECT_FALSE(std::async(std::launch::async, [&] { return mutex.try_lock(); }).get());
    }
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    // Ownership follows the thread: the worker holds the mutex while this thread does not.
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    const std::lock_guard lock(mutex);
                    return mutex.isHeldByCurrentThread();
                }).get());
    // This would not return normally if an earlier attempt had left the mutex held.
    const std::lock_guard again(mutex);
}

} // namespace
} // namespace kestrune
