#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentProcessOutput.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmora {

// One agent child process, used once.
struct AgentProcessOperation {
    // Main thread. Starts the child and waits until it has ended and its
    // output is collected. Throws CancellationError when terminate came
    // first (nothing is started), or PlatformError when the program cannot
    // be started.
    std::function<QCoro::Task<AgentProcessOutput>()> run;
    // Any thread; returns at once. Stops the child and its process group:
    // SIGTERM now, SIGKILL a grace period later. Later calls send nothing.
    std::function<void()> terminate;
};

} // namespace velmora
