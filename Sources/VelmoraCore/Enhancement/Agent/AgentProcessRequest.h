#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The program an agent child process runs, and how.
struct AgentProcessRequest {
    // A path, or a bare name looked up in PATH.
    QString executable;
    // Each one argument of its own, never split again.
    QStringList arguments;
    // None: the child may run as long as it likes.
    std::optional<ContinuousClock::Duration> timeLimit;
    // Empty: the program's own working folder.
    QString workingDirectory;
    // Both output streams go to /dev/null instead of being collected (for a
    // child that starts something long-lived that would hold them open).
    bool discardOutput = false;
};

} // namespace velmora
