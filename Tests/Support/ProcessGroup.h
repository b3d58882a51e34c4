#pragma once

#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace dantrel::test {

// Makes `process`, when it starts, lead a process group of its own, so that
// it and what it starts (a terminal's server, Xwayland) stop together.
inline void leadOwnProcessGroup(QProcess& process) {
    process.setChildProcessModifier([] { setsid(); });
}

// Stops the group `process` leads: SIGTERM, then SIGKILL for what is left.
inline void stopProcessGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    const auto group = static_cast<pid_t>(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5'000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5'000);
    }
    ::kill(-group, SIGKILL);
}

} // namespace dantrel::test
