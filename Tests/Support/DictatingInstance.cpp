/*
 * Runs the built dantrel program as a child process whose standard error goes to one log file. The
 * environment and redirections are set before each start, and the log is reread from disk on every
 * call, so it can be read both while the process runs and after it has ended.
 */
#include "DictatingInstance.h"

#include "Support/EventLoopWait.h"
#include "Support/TestEnvironment.h"

#include <QFile>

#include <csignal>

namespace dantrel::test {

DictatingInstance::DictatingInstance(const QString& logName)
    : logPath_(QString::fromStdString((TestEnvironment::root() / logName.toStdString()).string())) {
}

DictatingInstance::~DictatingInstance() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(15'000)) {
        process_.kill();
        process_.waitForFinished(5'000);
    }
}

bool DictatingInstance::start(const QProcessEnvironment& environment,
                              const std::function<void(QProcess&)>& prepare) {
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(logPath_);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Called after the defaults above, so it can replace them, and before the start, since a
    // running process no longer takes such settings.
    if (prepare) {
        prepare(process_);
    }
    process_.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    return process_.waitForStarted(5'000);
}

std::optional<int> DictatingInstance::waitForExit(std::chrono::milliseconds timeout) {
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked first.
    if (process_.state() != QProcess::NotRunning &&
        !process_.waitForFinished(static_cast<int>(timeout.count()))) {
        return std::nullopt;
    }
    if (process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

QString DictatingInstance::log() const {
    QFile file(logPath_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool DictatingInstance::waitForLog(const QString& line, qsizetype count,
                                   std::chrono::milliseconds timeout) const {
    // Counts occurrences of the text, so two within one log line count as two.
    return runEventLoopUntil([&] { return log().count(line) >= count; }, timeout);
}

} // namespace dantrel::test
