/*
 * Runs a program with empty standard input, waits for its start and then its end, and returns its
 * exit code and both outputs decoded as UTF-8.
 */
#include "CommandRunner.h"

#include "LoadScaledTime.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace dantrel::test {

CommandResult runCommand(const QString& program, const QStringList& arguments,
                         int timeoutMilliseconds) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(loadScaledMilliseconds(30'000))) {
        ADD_FAILURE() << "could not start " << program.toStdString();
        return {};
    }
    if (!process.waitForFinished(loadScaledMilliseconds(timeoutMilliseconds))) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish in time";
        return {};
    }
    // A crash gives -1, the same code as the default result returned after a failed start or a
    // timeout.
    return CommandResult{
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()),
    };
}

} // namespace dantrel::test
