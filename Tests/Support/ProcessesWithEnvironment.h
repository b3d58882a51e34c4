#pragma once

#include "Support/EventLoopWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <csignal>

namespace dantrel::test {

// The processes (other than this one) whose environment holds `entry`
// ("NAME=value") as it was when they started: what a desktop session
// started, directly or through its bus, when `entry` is a variable every
// program of the session inherits (its runtime folder). A process that has
// ended, a zombie included, has no environment left to read and is not
// listed; nor is one of another user that this one may not read.
inline QList<qint64> processesWithEnvironment(const QByteArray& entry) {
    QList<qint64> found;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& name : names) {
        bool isProcess = false;
        const qint64 pid = name.toLongLong(&isProcess);
        if (!isProcess || pid == ::getpid()) {
            continue;
        }
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(entry)) {
            found.append(pid);
        }
    }
    return found;
}

// The command lines `processes` run, for a failure's message.
inline QString describeProcesses(const QList<qint64>& processes) {
    QStringList programs;
    for (const qint64 process : processes) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
        programs << QString::number(process) + u' ' +
                        (command.open(QIODevice::ReadOnly)
                             ? QString::fromUtf8(command.readAll().replace('\0', ' ')).trimmed()
                             : QString());
    }
    return programs.join(QStringLiteral("; "));
}

// Stops every process whose environment holds `entry` (see above): SIGTERM,
// then SIGKILL for what is left after five seconds. What a desktop session
// started and that left its process groups and its bus (a daemon that
// detached itself, a service whose bus connection had closed) still carries
// the session's runtime folder.
inline void stopProcessesWithEnvironment(const QByteArray& entry) {
    const auto signalAll = [&entry](int signal) {
        const QList<qint64> left = processesWithEnvironment(entry);
        for (const qint64 process : left) {
            ::kill(static_cast<pid_t>(process), signal);
        }
        return left.isEmpty();
    };
    if (!signalAll(SIGTERM) &&
        !runEventLoopUntil([&entry] { return processesWithEnvironment(entry).isEmpty(); },
                           std::chrono::seconds(5))) {
        signalAll(SIGKILL);
    }
}

} // namespace dantrel::test
