#pragma once

#include "ChildProcessLaunch.h"
#include "FileDescriptor.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

namespace velmora {

// One started child process: spawned into a process group of its own (it
// leads it from its first instruction on), standard input from /dev/null,
// SIGTERM, SIGINT and SIGPIPE at their default actions and nothing blocked.
// Owns the read ends of its two output pipes until waitForEnd() collects
// them. Signalling the child or its group is up to the owner, which alone
// knows whether the child has been reaped.
class ChildProcess {
public:
    static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

    // What waitForEnd() collected: the raw wait status and the bytes of both
    // streams.
    struct Collected {
        int waitStatus = 0;
        std::string standardOutput;
        std::string standardError;
    };

    // Starts the child. Throws PlatformError (domain "NSPOSIXErrorDomain",
    // the errno value) when the pipes cannot be made or the program cannot
    // be started.
    static ChildProcess spawn(const ChildProcessLaunch& launch);

    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) noexcept = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() = default;

    // The child's process identifier, which is also its process group's.
    pid_t processIdentifier() const { return processIdentifier_; }

    // Blocks until the child has ended and both streams have reached their
    // end, reading both on threads of their own from the start, so a child
    // that writes more than a pipe holds never stalls. onReaped runs on the
    // calling thread right after the child was reaped (the streams may still
    // be open then). The reading stops early once stopReadingEvent (an
    // eventfd, or -1 for none) becomes readable. Each stream keeps its first
    // maximumKeptBytes, cut at a whole UTF-8 sequence, and reads and drops
    // the rest. Called once.
    Collected waitForEnd(const std::function<void()>& onReaped, int stopReadingEvent = -1,
                         std::size_t maximumKeptBytes = unlimited);

    // 128 plus the signal's number for a child stopped by a signal, else its
    // exit status.
    static int shellStyleStatus(int waitStatus);
    // The signal's number for a child stopped by a signal, else its exit
    // status.
    static int signalNumberStatus(int waitStatus);

private:
    ChildProcess(pid_t processIdentifier, FileDescriptor outputRead, FileDescriptor errorRead)
        : processIdentifier_(processIdentifier)
        , outputRead_(std::move(outputRead))
        , errorRead_(std::move(errorRead)) {}

    pid_t processIdentifier_ = 0;
    FileDescriptor outputRead_;
    FileDescriptor errorRead_;
};

} // namespace velmora
