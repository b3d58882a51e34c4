/*
 * Starts a child process, then checks its state from inside the event loop until it has ended or
 * the timeout has passed.
 */
#include "ServedCommand.h"

#include "Support/EventLoopWait.h"

#include <QProcess>

namespace dantrel::test {

ServedCommandResult runWhileServing(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& environment,
                                    std::chrono::milliseconds timeout) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // These defaults, finished false and exitCode -1, are what a failed start or a timeout
    // returns.
    ServedCommandResult result;
    if (!process.waitForStarted(5'000)) {
        return result;
    }
    result.finished =
        runEventLoopUntil([&process] { return process.state() == QProcess::NotRunning; }, timeout);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5'000);
        return result;
    }
    // A crashed child also gives -1, but with finished true.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    return result;
}

} // namespace dantrel::test
