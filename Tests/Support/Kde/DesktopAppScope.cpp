/*
 * Creates a cgroup folder for one app and makes a child process enter it before its program runs.
 * The constructor finds the cgroup v2 mount, creates whichever folders of the path do not exist
 * yet and checks that processes can be written there. If a step fails, it leaves its reason in
 * failure_ and the constructor goes no further. made_ lists just the folders created here, parents
 * first, and the destructor works through it backwards.
 */
#include "DesktopAppScope.h"

#include "Support/EventLoopWait.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

// Where the cgroup v2 hierarchy is mounted (/sys/fs/cgroup, or its
// unified part on a hybrid machine); empty without one.
fs::path unifiedHierarchy() {
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        // In mountinfo the file system type follows " - " and the mount point is the fifth field
        // before it: "35 24 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw" gives /sys/fs/cgroup.
        const qsizetype separator = line.indexOf(" - ");
        if (separator > 0 && line.mid(separator + 3).startsWith("cgroup2 ")) {
            return line.left(separator).split(' ').value(4).toStdString();
        }
    }
    return {};
}

} // namespace

DesktopAppScope::DesktopAppScope(const QString& desktopId) {
    const fs::path hierarchy = unifiedHierarchy();
    if (hierarchy.empty()) {
        failure_ = QStringLiteral("no cgroup v2 hierarchy to start the app in a scope of its own");
        return;
    }
    const std::string user = std::to_string(getuid());
    const fs::path scope = hierarchy / "user.slice" / ("user-" + user + ".slice") /
                           ("user@" + user + ".service") / "app.slice" /
                           QStringLiteral("app-%1-%2.scope")
                               .arg(desktopId)
                               .arg(QRandomGenerator::global()->bounded(1'000'000'000u))
                               .toStdString();
    std::vector<fs::path> missing;
    // Collects from the scope upwards, so the loop that creates the folders runs in reverse,
    // parents first.
    for (fs::path folder = scope; !fs::exists(folder); folder = folder.parent_path()) {
        missing.push_back(folder);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (mkdir(folder->c_str(), 0755) != 0) {
            failure_ = QStringLiteral("cannot create the cgroup %1 (%2): the app id needs root or "
                                      "a delegated cgroup v2 tree")
                           .arg(QString::fromStdString(folder->string()),
                                QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        made_.push_back(*folder);
    }
    processes_ = (scope / "cgroup.procs").string();
    if (access(processes_.c_str(), W_OK) != 0) {
        failure_ = QStringLiteral("cannot place programs in the cgroup %1")
                       .arg(QString::fromStdString(scope.string()));
    }
}

DesktopAppScope::~DesktopAppScope() {
    // A cgroup goes once the last process in it has ended.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
        // Children go before their parents, as a cgroup with child groups cannot be removed. EBUSY
        // is retried for up to five seconds; another error ends the wait at once.
        runEventLoopUntil([&] { return rmdir(folder->c_str()) == 0 || errno != EBUSY; },
                          std::chrono::seconds(5));
    }
}

void DesktopAppScope::placeAtStart(QProcess& process) const {
    // Runs in the child before its program: "0" names the writing process.
    process.setChildProcessModifier([processes = processes_] {
        const int file = open(processes.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0 || write(file, "0", 1) != 1) {
            // _exit ends the forked child without running the exit handlers it shares with the
            // test program.
            _exit(127);
        }
        close(file);
    });
}

} // namespace dantrel::test
