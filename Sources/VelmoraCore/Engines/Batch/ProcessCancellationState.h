#pragma once

#include "VelmoraCore/Support/Process/ChildProcess.h"
#include "VelmoraCore/Support/Process/ChildProcessLaunch.h"

#include <sys/types.h>

#include <mutex>
#include <optional>

namespace velmora {

// Shared by one command run and its cancellation handler, which may fire on
// any thread at any moment, also before the child exists or while it is
// being launched. The lock guards both fields; the terminate request is sent
// after it is released.
class ProcessCancellationState {
public:
    // Starts the child unless the run was cancelled, and records it while
    // holding the lock, so a cancellation either prevents the launch or
    // finds the child. Throws CancellationError (nothing started) or the
    // launch error.
    ChildProcess launchUnlessCancelled(const ChildProcessLaunch& launch);
    // Marks the run cancelled and takes the child; when there was one, sends
    // SIGTERM to its process group (installers start children of their own).
    void cancel();
    // Forgets the child when it is the recorded one; another is left alone.
    void clearProcess(pid_t processIdentifier);
    bool isCancelled() const;

private:
    mutable std::mutex lock_;
    // The child while it is known to run.
    std::optional<pid_t> process_;
    bool cancelled_ = false;
};

} // namespace velmora
