#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentProcessOutput.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessRequest.h"
#include "VelmoraCore/Support/Process/ChildProcess.h"
#include "VelmoraCore/Support/Time/ClockAlarm.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <qcoro/qcorotask.h>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

// One agent child process: started with posix_spawn in a process group of
// its own, standard input from /dev/null, both output streams drained by
// their own threads from the start. terminate() may come from any thread;
// the fields it shares with run() are guarded by one lock, and signals are
// sent after the lock is released. The child is always reaped.
//
// Once the group has been signalled, run() waits at most endOfFileWait more
// for the end of the output streams: a grandchild that left the group may
// hold them open for good. Each stream keeps its first maximumKeptBytes and
// reads and drops the rest.
class AgentProcessControl final : public std::enable_shared_from_this<AgentProcessControl> {
public:
    static constexpr std::chrono::milliseconds gracePeriod{250};
    static constexpr std::chrono::seconds endOfFileWait{1};
    static constexpr std::size_t maximumKeptBytes = std::size_t{1} << 20;

    AgentProcessControl(AgentProcessRequest request, ContinuousClock& clock);
    ~AgentProcessControl();
    AgentProcessControl(const AgentProcessControl&) = delete;
    AgentProcessControl& operator=(const AgentProcessControl&) = delete;

    // Main thread, once. See AgentProcessOperation::run.
    static QCoro::Task<AgentProcessOutput> run(std::shared_ptr<AgentProcessControl> control);
    // Any thread: SIGTERM to the group now (or to the child while it runs
    // when it leads none), SIGKILL gracePeriod later; only the first call
    // signals. Before the launch it only prevents the launch.
    void terminate();

    // The child's process group, once launched.
    std::optional<pid_t> processGroupIdentifier() const;

private:
    // Under lock_.
    ChildProcess launch();
    void forceTerminate(std::optional<pid_t> processIdentifier,
                        std::optional<pid_t> processGroupIdentifier);
    void armStopAlarms();
    void markReaped();

    const AgentProcessRequest request_;
    ContinuousClock& clock_;
    // Readable once the readers should stop waiting for the end of output.
    const int stopReadingEvent_;

    mutable std::mutex lock_;
    bool isCancelled_ = false;
    bool terminationRequested_ = false;
    bool isReaped_ = false;
    std::optional<pid_t> processIdentifier_;
    std::optional<pid_t> processGroupIdentifier_;

    // Main thread only.
    std::unique_ptr<ClockAlarm> timeLimitAlarm_;
    std::unique_ptr<ClockAlarm> forceAlarm_;
    std::unique_ptr<ClockAlarm> stopReadingAlarm_;
};

} // namespace velmora
