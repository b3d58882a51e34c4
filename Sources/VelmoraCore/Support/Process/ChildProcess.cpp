/*
 * Starts a program with posix_spawnp, collects its output and turns its wait status into a number.
 * spawn() prepares the strings, pipes, file actions and signal settings, then keeps only the read
 * ends in the returned object. waitForEnd() drains both pipes on two threads while the calling
 * thread reaps the child. The write ends must be closed in this process after the start, or the
 * readers would never see the end of the streams.
 */
#include "ChildProcess.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <QByteArray>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace velmora {
namespace {

PlatformError posixError(int code) {
    return PlatformError(QStringLiteral("NSPOSIXErrorDomain"), code,
                         QString::fromLocal8Bit(std::strerror(code)));
}

// Drops a UTF-8 sequence cut off at the end, so that a stream cut at the
// size limit still decodes.
void dropIncompleteTail(std::string& bytes) {
    // Steps back over at most three continuation bytes (10xxxxxx), the most a UTF-8 sequence has,
    // to find the byte that leads them.
    std::size_t start = bytes.size();
    std::size_t continuations = 0;
    while (start > 0 && continuations < 3 &&
           (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuations;
    }
    if (start == 0) {
        return;
    }
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    // The lead byte tells how many continuation bytes must follow. For E2 82, cut from the
    // three-byte E2 82 AC, the lead needs 2 and has 1, so both bytes go; an ASCII byte needs 0 and
    // stays.
    const std::size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (continuations < needed) {
        bytes.resize(start - 1);
    }
}

// Reads `descriptor` to its end, or until `stopEvent` becomes readable,
// keeping the first maximumKeptBytes.
std::string drain(int descriptor, int stopEvent, std::size_t maximumKeptBytes) {
    std::string kept;
    // Once cut, everything else is read and dropped.
    bool truncated = false;
    std::vector<char> buffer(64 * 1024);
    // poll() ignores an entry whose descriptor is negative.
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return kept;
        }
        // Checked before the stream, so a stop request wins even when output is waiting to be
        // read.
        if (watched[1].revents != 0) {
            return kept;
        }
        if (watched[0].revents == 0) {
            continue;
        }
        // Also reached when poll reports only a hang-up; read then returns 0, which ends the loop
        // below.
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return kept;
        }
        // Reading goes on after the cut, because a full pipe would block the child. The flag
        // decides rather than the size: dropping a partial sequence leaves room again, and later
        // bytes must not be appended after that gap.
        if (truncated) {
            continue;
        }
        // Cannot wrap around, since kept never grows past the limit.
        const std::size_t room = maximumKeptBytes - kept.size();
        kept.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
        if (kept.size() == maximumKeptBytes) {
            truncated = true;
            dropIncompleteTail(kept);
        }
    }
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;

    static Pipe make() {
        int ends[2];
        // Close-on-exec keeps these ends out of other children started meanwhile. An inherited
        // write end would hold the stream open after this child is gone.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw posixError(errno);
        }
        return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    }
};

// NUL-terminated strings that stay valid while this lives, and the pointer
// array execve wants.
class CStringArray {
public:
    void append(QByteArray value) { values_.push_back(std::move(value)); }
    // Rebuilds the pointers on each call, as append() may move or add strings. The result is valid
    // until the next append() or data().
    char** data() {
        pointers_.clear();
        for (QByteArray& value : values_) {
            pointers_.push_back(value.data());
        }
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<QByteArray> values_;
    std::vector<char*> pointers_;
};

} // namespace

ChildProcess ChildProcess::spawn(const ChildProcessLaunch& launch) {
    const QByteArray executable = launch.executable.toLocal8Bit();
    CStringArray arguments;
    // By convention the first argument is the program itself, so launch.arguments start at index
    // 1.
    arguments.append(executable);
    for (const QString& argument : launch.arguments) {
        arguments.append(argument.toLocal8Bit());
    }
    CStringArray environment;
    if (launch.environment) {
        for (auto entry = launch.environment->cbegin(); entry != launch.environment->cend();
             ++entry) {
            environment.append((entry.key() + QLatin1Char('=') + entry.value()).toLocal8Bit());
        }
    }
    const QByteArray workingDirectory = launch.workingDirectory.toLocal8Bit();

    // Both pipes stay empty (-1) when output is discarded, and waitForEnd() then starts no
    // readers.
    Pipe output;
    Pipe error;
    if (!launch.discardOutput) {
        output = Pipe::make();
        error = Pipe::make();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        // The copies made by dup2 do not carry close-on-exec, so streams 1 and 2 survive the exec
        // while the original pipe ends close.
        posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, error.write.get(), STDERR_FILENO);
    }
    if (!workingDirectory.isEmpty()) {
        // Takes effect in the child before the program is executed, so this process keeps its own
        // working folder and a relative executable path is resolved from the new one.
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec and the signal mask is inherited, so both are
    // reset; otherwise a SIGTERM ignored or blocked here might not end the child.
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGTERM);
    sigaddset(&defaultSignals, SIGINT);
    sigaddset(&defaultSignals, SIGPIPE);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Group 0 means a new group whose number is the child's own process identifier.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The settings above are applied only when their flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    char** const childEnvironment = launch.environment ? environment.data() : environ;
    // posix_spawnp returns the error number instead of setting errno, so failure itself goes into
    // the exception.
    const int failure = ::posix_spawnp(&child, executable.constData(), &actions, &attributes,
                                       arguments.data(), childEnvironment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw posixError(failure);
    }
    // Only the child and what it starts hold the write ends from here on, so
    // the readers see the end once they have all gone.
    return ChildProcess(child, std::move(output.read), std::move(error.read));
}

// The readers write into the local result through references, so both must be joined before it is
// returned.
ChildProcess::Collected ChildProcess::waitForEnd(const std::function<void()>& onReaped,
                                                 int stopReadingEvent,
                                                 std::size_t maximumKeptBytes) {
    Collected collected;
    std::thread outputReader;
    std::thread errorReader;
    if (outputRead_.isOpen()) {
        outputReader = std::thread([&collected, this, stopReadingEvent, maximumKeptBytes] {
            collected.standardOutput = drain(outputRead_.get(), stopReadingEvent, maximumKeptBytes);
        });
        errorReader = std::thread([&collected, this, stopReadingEvent, maximumKeptBytes] {
            collected.standardError = drain(errorRead_.get(), stopReadingEvent, maximumKeptBytes);
        });
    }
    // A signal handled on this thread can interrupt the wait, which is then simply repeated.
    while (::waitpid(processIdentifier_, &collected.waitStatus, 0) < 0 && errno == EINTR) {
    }
    // Runs before the joins, since a descendant holding a pipe open could delay them for long.
    // Once reaped, the process identifier may be reused, so the owner has to learn of it at once.
    if (onReaped) {
        onReaped();
    }
    // The two readers are started together, so one check covers both.
    if (outputReader.joinable()) {
        outputReader.join();
        errorReader.join();
    }
    outputRead_.reset();
    errorRead_.reset();
    return collected;
}

// A child ended by SIGTERM (15) gives 128 + 15 = 143. A status that is neither an exit nor a fatal
// signal gives 1.
int ChildProcess::shellStyleStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return 1;
}

// SIGTERM gives 15 here, which cannot be told apart from a child that exits with status 15.
int ChildProcess::signalNumberStatus(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        return WTERMSIG(waitStatus);
    }
    return shellStyleStatus(waitStatus);
}

} // namespace velmora
