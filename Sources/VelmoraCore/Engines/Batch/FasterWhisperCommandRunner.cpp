/*
 * Runs one child process for a coroutine and turns a stop request into its cancellation. A shared
 * cancellation state links the stop callback, the launch and the closure that waits on a worker
 * thread. It is read before the launch and again after the wait, so a cancelled run ends in an
 * exception.
 */
#include "FasterWhisperCommandRunner.h"

#include "VelmoraCore/Engines/Batch/ProcessCancellationState.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <memory>

namespace velmora {

QCoro::Task<FasterWhisperCommandOutput>
FasterWhisperCommandRunner::run(std::filesystem::path executable, QStringList arguments,
                                QMap<QString, QString> environment, std::stop_token stopToken) {
    const auto state = std::make_shared<ProcessCancellationState>();
    const auto cancel = [state] {
        state->cancel();
    };
    // Runs at once when the stop came before.
    const std::stop_callback onStop(stopToken, cancel);
    if (state->isCancelled()) {
        throw CancellationError();
    }
    const ChildProcessLaunch launch{
        .executable = QString::fromStdString(std::filesystem::absolute(executable).string()),
        .arguments = std::move(arguments),
        .environment = std::move(environment),
        .workingDirectory = {},
        .discardOutput = false,
    };
    // Shared with the waiting thread, which may outlive an abandoned task.
    const auto child = std::make_shared<ChildProcess>(state->launchUnlessCancelled(launch));
    // The state drops the process id once the wait is over, because the system may give an ended
    // child's number to an unrelated process.
    auto wait = [child, state] {
        ChildProcess::Collected collected = child->waitForEnd({});
        state->clearProcess(child->processIdentifier());
        return collected;
    };
    const ChildProcess::Collected collected = co_await runOnWorkerThread(std::move(wait));
    if (state->isCancelled()) {
        throw CancellationError();
    }
    // The status alone does not tell an exit from a signal: exit status 9 and death by SIGKILL
    // both give 9.
    co_return FasterWhisperCommandOutput{
        .terminationStatus = ChildProcess::signalNumberStatus(collected.waitStatus),
        .standardOutput = QString::fromUtf8(collected.standardOutput),
        .standardError = QString::fromUtf8(collected.standardError),
    };
}

} // namespace velmora
