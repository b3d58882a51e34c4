#pragma once

#include "ScheduledTask.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kestrune {

// Where the package's debounces, back-offs and delays wait: a task runs once
// its delay has passed. The real scheduler runs tasks on a thread of its
// own; tests hand components a manual one and move its time themselves.
class Scheduler {
public:
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs `task` once, `delay` from now, unless the returned handle is
    // cancelled first. A task must not wait for the scheduler that runs it.
    virtual std::shared_ptr<ScheduledTask> schedule(std::chrono::nanoseconds delay, Task task) = 0;

    // The process's scheduler: one thread that sleeps until the next task
    // is due.
    static std::shared_ptr<Scheduler> shared();

protected:
    Scheduler() = default;
    Scheduler(const Scheduler&) = default;
    Scheduler& operator=(const Scheduler&) = default;
};

} // namespace kestrune
