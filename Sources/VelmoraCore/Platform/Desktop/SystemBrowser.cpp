#include "SystemBrowser.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

extern char** environ;

namespace velmora::SystemBrowser {
namespace {

// Waits for one launcher process without tying its life to ours: the
// process descriptor tells when it has ended, and it is reaped then. Gone
// with the application, which leaves a launcher still running alone.
class LaunchWatch final : public QObject {
public:
    LaunchWatch(pid_t pid, int processDescriptor, std::function<void()> launchFailed)
        : QObject(QCoreApplication::instance())
        , pid_(pid)
        , processDescriptor_(processDescriptor)
        , launchFailed_(std::move(launchFailed))
        , ended_(processDescriptor, QSocketNotifier::Read, this) {
        connect(&ended_, &QSocketNotifier::activated, this, &LaunchWatch::reap);
    }
    ~LaunchWatch() override { ::close(processDescriptor_); }
    LaunchWatch(const LaunchWatch&) = delete;
    LaunchWatch& operator=(const LaunchWatch&) = delete;

private:
    void reap() {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
            return;
        }
        // Reaped by someone else (children ignored), its status is unknown:
        // nothing is reported then.
        ended_.setEnabled(false);
        const bool failed = reaped == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (failed && launchFailed_) {
            launchFailed_();
        }
        deleteLater();
    }

    const pid_t pid_;
    const int processDescriptor_;
    const std::function<void()> launchFailed_;
    QSocketNotifier ended_;
};

// A launch of its own: a new session (a terminal's Ctrl+C for this program
// does not reach the browser) with the default signal mask and handlers.
class DetachedSpawn {
public:
    DetachedSpawn() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        // Handlers end with the exec anyway; what a signal ignored here
        // would pass on is put back.
        sigset_t ignorable;
        sigemptyset(&ignorable);
        for (const int number : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) {
            sigaddset(&ignorable, number);
        }
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &ignorable);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF);
    }
    ~DetachedSpawn() { ::posix_spawnattr_destroy(&attributes_); }
    DetachedSpawn(const DetachedSpawn&) = delete;
    DetachedSpawn& operator=(const DetachedSpawn&) = delete;

    // The new process, or none when it could not be started.
    std::optional<pid_t> start(char* const arguments[]) const {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, arguments[0], nullptr, &attributes_, arguments, environ) != 0) {
            return std::nullopt;
        }
        return pid;
    }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

bool open(const QUrl& url, std::function<void()> launchFailed) {
    QByteArray program = QByteArrayLiteral("xdg-open");
    QByteArray address = url.toString(QUrl::FullyEncoded).toLocal8Bit();
    char* const arguments[] = {program.data(), address.data(), nullptr};
    const std::optional<pid_t> pid = DetachedSpawn().start(arguments);
    if (!pid) {
        return false;
    }
    const int processDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
    if (processDescriptor < 0) {
        // No way to watch it here: the launch stands, unwatched and
        // unreaped until the program ends.
        return true;
    }
    new LaunchWatch(*pid, processDescriptor, std::move(launchFailed));
    return true;
}

} // namespace velmora::SystemBrowser
