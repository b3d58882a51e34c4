/*
 * Supplies a wait that blocks on its own condition variable, so a stop request can cut it short.
 */
#include "BackoffSleeper.h"

#include "Kestrune/Shared/Concurrency/CancellationError.h"

#include <condition_variable>
#include <mutex>

namespace kestrune {

BackoffSleeper realBackoffSleeper() {
    return [](std::chrono::duration<double> wait, const std::stop_token& stopToken) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
        // The predicate is never true, so spurious wake-ups resume waiting and only the deadline
        // or a stop ends it.
        woken.wait_until(lock, stopToken, deadline, [] { return false; });
        CancellationError::throwIfStopRequested(stopToken);
    };
}

} // namespace kestrune
