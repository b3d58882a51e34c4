#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <unistd.h>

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

} // namespace dantrel::test
