#pragma once

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/types.h>

#include <vector>

namespace dantrel::test {

// The first two cores this process may run on (one when it has only one):
// the sound server, the capture and the load all run there.
inline cpu_set_t sharedCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int core = 0; core < CPU_SETSIZE && taken < 2; ++core) {
        if (CPU_ISSET(core, &allowed)) {
            CPU_SET(core, &chosen);
            ++taken;
        }
    }
    return chosen;
}

inline QString coreList(const cpu_set_t& cores) {
    QStringList list;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &cores)) {
            list.append(QString::number(core));
        }
    }
    return list.join(u',');
}

// stress-ng keeping every shared core busy (two workers per core), with the
// given processes and this thread (and the threads and programs it starts
// from now on) moved onto them; this thread is put back when it goes. Kept
// in this header alone, like the other helpers the support library builds
// without.
class SharedCoreLoad {
public:
    static bool isInstalled() {
        return !QStandardPaths::findExecutable(QStringLiteral("stress-ng")).isEmpty();
    }

    explicit SharedCoreLoad(const std::vector<pid_t>& processes) : cores_(sharedCores()) {
        sched_getaffinity(0, sizeof(previous_), &previous_);
        for (const pid_t process : processes) {
            // Every thread of the server.
            const QDir tasks(QStringLiteral("/proc/%1/task").arg(process));
            for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                sched_setaffinity(static_cast<pid_t>(task.toInt()), sizeof(cores_), &cores_);
            }
        }
        sched_setaffinity(0, sizeof(cores_), &cores_);
        stress_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stress_.setStandardOutputFile(QProcess::nullDevice());
        stress_.start(QStringLiteral("stress-ng"),
                      {QStringLiteral("--cpu"), QString::number(CPU_COUNT(&cores_) * 2),
                       QStringLiteral("--taskset"), coreList(cores_), QStringLiteral("--timeout"),
                       QStringLiteral("600"), QStringLiteral("--quiet")});
        stress_.waitForStarted();
    }
    ~SharedCoreLoad() {
        stress_.terminate();
        if (!stress_.waitForFinished(10'000)) {
            stress_.kill();
            stress_.waitForFinished(10'000);
        }
        sched_setaffinity(0, sizeof(previous_), &previous_);
    }
    SharedCoreLoad(const SharedCoreLoad&) = delete;
    SharedCoreLoad& operator=(const SharedCoreLoad&) = delete;

    bool isRunning() const { return stress_.state() == QProcess::Running; }

private:
    cpu_set_t cores_;
    cpu_set_t previous_;
    QProcess stress_;
};

} // namespace dantrel::test
