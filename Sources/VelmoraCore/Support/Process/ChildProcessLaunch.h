#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What a child process runs, and with what.
struct ChildProcessLaunch {
    // A path, or a bare name looked up in this program's own PATH (never in
    // the child's environment below).
    QString executable;
    // Each one argument of its own, never split again.
    QStringList arguments;
    // None: the child inherits this program's environment. Otherwise exactly
    // these variables and nothing else; an empty map gives an empty one.
    std::optional<QMap<QString, QString>> environment;
    // Empty: this program's working folder.
    QString workingDirectory;
    // Both output streams go to /dev/null instead of being collected (for a
    // child that starts something long-lived that would hold them open).
    bool discardOutput = false;

    bool operator==(const ChildProcessLaunch&) const = default;
};

} // namespace velmora
