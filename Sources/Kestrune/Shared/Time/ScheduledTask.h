#pragma once

#include <atomic>

namespace kestrune {

// The handle of a task handed to a Scheduler. Cancelling it before the task
// starts keeps it from ever running; cancelling later has no effect on the
// run in progress. Any thread may cancel.
class ScheduledTask {
public:
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

} // namespace kestrune
