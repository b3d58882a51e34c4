#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace dantrel::test {

// The program's real instance in a desktop session's tests: started with
// the session's environment, what it writes on standard error kept in a log
// file of the test's folder, ended (SIGTERM, then killed) when the object
// goes.
class DictatingInstance {
public:
    // The instance logs this at each recording's start.
    static inline const QString recordingStartedLine = QStringLiteral("Recording started");

    // `logName`: the log file's name in the test's folder.
    explicit DictatingInstance(const QString& logName);
    ~DictatingInstance();
    DictatingInstance(const DictatingInstance&) = delete;
    DictatingInstance& operator=(const DictatingInstance&) = delete;

    // Starts the program in `environment`; `prepare` may set more on the
    // process first (where it starts). Whether it started.
    bool start(const QProcessEnvironment& environment,
               const std::function<void(QProcess&)>& prepare = {});
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    // Waits up to timeout for the instance to end; its exit status, none
    // when it still runs or a signal ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // What the instance wrote on standard error so far.
    QString log() const;
    // Runs the event loop until line is in the log count times.
    bool waitForLog(const QString& line, qsizetype count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    const QString logPath_;
    QProcess process_;
};

} // namespace dantrel::test
