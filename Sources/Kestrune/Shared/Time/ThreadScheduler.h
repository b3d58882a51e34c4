#pragma once

#include "Scheduler.h"

#include <memory>
#include <thread>

namespace kestrune {

// A scheduler with one worker thread that waits on a condition variable
// until the earliest task is due (steady clock), then runs it. Tasks due at
// the same moment run in the order they were scheduled. A task that throws
// is logged and the next one runs. Tasks still waiting when the scheduler
// goes are dropped; a task may drop the last reference to its own scheduler.
class ThreadScheduler final : public Scheduler {
public:
    ThreadScheduler();
    ~ThreadScheduler() override;
    ThreadScheduler(const ThreadScheduler&) = delete;
    ThreadScheduler& operator=(const ThreadScheduler&) = delete;

    std::shared_ptr<ScheduledTask> schedule(std::chrono::nanoseconds delay, Task task) override;

private:
    // Shared with the worker, which may outlive the scheduler by the end of
    // the task it is running.
    struct Queue;

    std::shared_ptr<Queue> queue_;
    std::thread worker_;
};

} // namespace kestrune
