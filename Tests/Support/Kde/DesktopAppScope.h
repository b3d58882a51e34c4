#pragma once

#include <QProcess>
#include <QString>

#include <filesystem>
#include <vector>

namespace dantrel::test {

// A cgroup named as a systemd-based launcher names an app it starts
// (`app-<desktop id>-<n>.scope` under the user's `user@UID.service`), where
// xdg-desktop-portal reads the app id of a program that is not sandboxed.
// There is no systemd user instance in the tests: the folders are made in
// the cgroup v2 hierarchy directly, which needs root or a delegated tree.
// Removed, with the folders it made, when the object goes (after the
// programs placed in it ended).
class DesktopAppScope {
public:
    explicit DesktopAppScope(const QString& desktopId);
    ~DesktopAppScope();
    DesktopAppScope(const DesktopAppScope&) = delete;
    DesktopAppScope& operator=(const DesktopAppScope&) = delete;

    // Empty when the scope exists; else why it cannot (the tests skip).
    const QString& failure() const { return failure_; }
    // Makes `process`, when it starts, start inside the scope.
    void placeAtStart(QProcess& process) const;

private:
    std::vector<std::filesystem::path> made_;
    std::string processes_;
    QString failure_;
};

} // namespace dantrel::test
