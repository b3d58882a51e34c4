/*
 * Orders the launch of a child process against a cancellation from another thread: spawning and
 * recording the pid happen under one lock, so cancel() either sets the flag that stops the launch
 * or finds the pid to signal.
 */
#include "ProcessCancellationState.h"

#include "VelmoraCore/Support/CancellationError.h"

#include <csignal>
#include <utility>

namespace velmora {

ChildProcess ProcessCancellationState::launchUnlessCancelled(const ChildProcessLaunch& launch) {
    const std::lock_guard guard(lock_);
    if (cancelled_) {
        throw CancellationError();
    }
    ChildProcess child = ChildProcess::spawn(launch);
    process_ = child.processIdentifier();
    return child;
}

void ProcessCancellationState::cancel() {
    std::optional<pid_t> taken;
    {
        const std::lock_guard guard(lock_);
        cancelled_ = true;
        // Emptying the field makes a second cancel() find no pid and send no second signal.
        taken = std::exchange(process_, std::nullopt);
    }
    if (taken) {
        // The child leads its own group.
        ::kill(-*taken, SIGTERM);
    }
}

void ProcessCancellationState::clearProcess(pid_t processIdentifier) {
    const std::lock_guard guard(lock_);
    if (process_ == processIdentifier) {
        process_.reset();
    }
}

bool ProcessCancellationState::isCancelled() const {
    const std::lock_guard guard(lock_);
    return cancelled_;
}

} // namespace velmora
