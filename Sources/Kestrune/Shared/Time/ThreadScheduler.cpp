/*
 * Runs delayed tasks on one worker thread fed from a map ordered by due time. schedule() adds an
 * entry under the mutex and wakes the worker, which looks at the first entry again after every
 * wait and either sleeps on or takes it out and runs it. The destructor sets the stop flag and
 * then joins or detaches the worker. The queue is owned jointly by the scheduler and the worker's
 * closure.
 */
#include "ThreadScheduler.h"

#include "Kestrune/Shared/Logging/AppLogger.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

// When a task `delay` from now is due; a wait beyond the clock's range
// means never, not an overflow.
Clock::time_point dueTime(std::chrono::nanoseconds delay) {
    const Clock::time_point now = Clock::now();
    // A negative delay counts as zero, so the task is due at once.
    const Clock::duration wait = std::max<Clock::duration>(delay, Clock::duration::zero());
    // Comparing with the room left before max() avoids computing a sum that would overflow.
    return wait >= Clock::time_point::max() - now ? Clock::time_point::max() : now + wait;
}

} // namespace

// The mutex guards the entries, the sequence counter and the stop flag. The sequence number makes
// every key unique and breaks ties: of two tasks due at the same instant, number 4 runs before
// number 5.
struct ThreadScheduler::Queue {
    using Key = std::pair<Clock::time_point, std::uint64_t>;
    struct Entry {
        std::shared_ptr<ScheduledTask> handle;
        Task task;
    };

    AppLogger logger{"Scheduler"};
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::map<Key, Entry> entries;
    std::uint64_t nextSequence = 0;
    bool stopping = false;

    // The worker's loop. Runs tasks outside the lock.
    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (entries.empty()) {
                wakeUp.wait(lock);
                continue;
            }
            const Clock::time_point due = entries.begin()->first.first;
            // max() sorts last, so finding it in front means that no entry has a real deadline.
            // The worker then waits until a notification.
            if (due == Clock::time_point::max()) {
                wakeUp.wait(lock);
                continue;
            }
            if (due > Clock::now()) {
                // The wait may end early because of a new task, a stop or a spurious wake-up, so
                // the loop starts over instead of assuming the entry is due.
                wakeUp.wait_until(lock, due);
                continue;
            }
            Entry entry = std::move(entries.extract(entries.begin()).mapped());
            // The handle is read only once the entry is due; a cancelled entry stays in the map
            // until then.
            if (entry.handle->isCancelled()) {
                continue;
            }
            // The task may call schedule() or destroy the scheduler, and both lock this
            // non-recursive mutex, so it must be free while the task runs.
            lock.unlock();
            runTask(std::move(entry));
            lock.lock();
        }
    }

    void runTask(Entry entry) {
        try {
            entry.task();
        } catch (const std::exception& error) {
            logger.warning(std::string("A scheduled task failed: ") + error.what());
        } catch (...) {
            logger.warning("A scheduled task failed.");
        }
    }
};

std::shared_ptr<Scheduler> Scheduler::shared() {
    static const std::shared_ptr<Scheduler> scheduler = std::make_shared<ThreadScheduler>();
    return scheduler;
}

// queue_ is declared before worker_ and so is built first; the thread captures its own shared
// pointer, not `this`.
ThreadScheduler::ThreadScheduler()
    : queue_(std::make_shared<Queue>()), worker_([queue = queue_] { queue->run(); }) {}

ThreadScheduler::~ThreadScheduler() {
    {
        const std::lock_guard lock(queue_->mutex);
        // Set under the mutex so that the worker cannot test the flag, miss the notification and
        // then sleep on.
        queue_->stopping = true;
    }
    queue_->wakeUp.notify_all();
    // A task that drops the last reference to its own scheduler must not
    // wait for the thread it runs on; the worker keeps the queue alive and
    // ends after that task.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

std::shared_ptr<ScheduledTask> ThreadScheduler::schedule(std::chrono::nanoseconds delay,
                                                         Task task) {
    auto handle = std::make_shared<ScheduledTask>();
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->entries.emplace(Queue::Key{dueTime(delay), queue_->nextSequence++},
                                Queue::Entry{handle, std::move(task)});
    }
    // The new task may be due before the one the worker is sleeping towards, so the worker must
    // work out its deadline again.
    queue_->wakeUp.notify_all();
    return handle;
}

} // namespace kestrune
