/*
 * Runs a command as a child process in a process group of its own, collects its output and status,
 * and can stop it in stages. run() opens the pipes, launches under lock_ and hands the blocking
 * work to a worker thread, where two reader threads drain the pipes while the worker waits for the
 * child. terminate() shares lock_ with the launch, so a request cancelled beforehand is never
 * spawned. After a launch it sends SIGTERM and sets two alarms: one sends SIGKILL, the other wakes
 * the readers through an eventfd in case something still holds a pipe open.
 */
#include "AgentProcessControl.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringDecoder>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

const QString posixDomain = QStringLiteral("NSPOSIXErrorDomain");

// Sole owner of a descriptor, with -1 standing for none. Declaring the move operations removes the
// copy operations, so no two objects close the same number.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this check, moving an object onto itself would close the descriptor it should
        // keep.
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }

    int get() const { return descriptor_; }
    void reset() {
        // The member becomes -1 as the number is closed, so a later reset() or the destructor
        // cannot close a number that the system has since given to another file.
        if (descriptor_ >= 0) {
            ::close(std::exchange(descriptor_, -1));
        }
    }

private:
    int descriptor_ = -1;
};

PlatformError posixError(int code) {
    return PlatformError(posixDomain, code, QString::fromLocal8Bit(std::strerror(code)));
}

// Drops a UTF-8 sequence cut off at the end, so that a stream cut at the
// size limit still decodes.
void dropIncompleteTail(std::string& bytes) {
    // Steps back over at most three continuation bytes (10xxxxxx), because a UTF-8 sequence has at
    // most four bytes.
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
    // The lead byte tells how many continuation bytes must follow. With E2 82 at the end, one was
    // counted but E2 needs two, so both bytes go; with E2 82 AC the count is two and nothing is
    // dropped.
    const std::size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (continuations < needed) {
        bytes.resize(start - 1);
    }
}

// Reads `descriptor` to its end, or until `stopEvent` becomes readable,
// keeping the first maximumKeptBytes.
std::string drain(int descriptor, int stopEvent) {
    std::string kept;
    // Once cut, everything else is read and dropped.
    bool truncated = false;
    std::vector<char> buffer(64 * 1024);
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return kept;
        }
        // Checked before the data, so a stop wins even while a busy writer keeps the pipe full.
        // The event is not read here, so it stays readable and one write ends both readers.
        if (watched[1].revents != 0) {
            return kept;
        }
        if (watched[0].revents == 0) {
            continue;
        }
        // A closed pipe also sets revents; read() then returns 0 and the loop ends below.
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return kept;
        }
        // Reading goes on past the limit because a full pipe would block the child in write() and
        // it might never exit.
        if (truncated) {
            continue;
        }
        // Cannot underflow: the size reaches the limit only in the step that sets truncated. The
        // flag is needed because dropping the tail can bring the size below the limit again, and
        // later bytes would then be joined on after a gap.
        const std::size_t room = AgentProcessControl::maximumKeptBytes - kept.size();
        kept.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
        if (kept.size() == AgentProcessControl::maximumKeptBytes) {
            truncated = true;
            dropIncompleteTail(kept);
        }
    }
}

// All or nothing: a single invalid sequence makes the whole result empty. Stateless also counts an
// unfinished sequence at the end as an error, which is why drain() trims a cut tail.
QString decodeUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return decoder.hasError() ? QString() : text;
}

// Follows the shell convention for signals: a child ended by SIGTERM (15) gives 143, one ended by
// SIGKILL (9) gives 137.
std::int32_t statusFromWait(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return 1;
}

// Runs work before returning when already on the main thread or when there is no application
// object; otherwise it is queued and may run after the caller has moved on.
void onMainThread(std::function<void()> work) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

// The two reader threads and the waiting worker fill this at the same time, each writing a
// different member, so it needs no lock.
struct Collected {
    int waitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

} // namespace

// All four stay at -1 when the request discards its output; run() takes a negative read end as the
// sign to start no readers.
struct AgentProcessControl::Pipes {
    FileDescriptor outputRead;
    FileDescriptor outputWrite;
    FileDescriptor errorRead;
    FileDescriptor errorWrite;
};

AgentProcessControl::AgentProcessControl(AgentProcessRequest request, ContinuousClock& clock)
    : request_(std::move(request))
    , clock_(clock)
    , stopReadingEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AgentProcessControl::~AgentProcessControl() {
    if (stopReadingEvent_ >= 0) {
        ::close(stopReadingEvent_);
    }
}

// Empty until a launch has succeeded.
std::optional<pid_t> AgentProcessControl::processGroupIdentifier() const {
    const std::lock_guard guard(lock_);
    return processGroupIdentifier_;
}

// The caller must hold lock_, since terminate() reads the identifiers set here. When the spawn
// fails it throws and leaves both of them unset.
void AgentProcessControl::launch(Pipes& pipes) {
    const QByteArray executable = request_.executable.toLocal8Bit();
    std::vector<QByteArray> argumentBytes{executable};
    for (const QString& argument : request_.arguments) {
        argumentBytes.push_back(argument.toLocal8Bit());
    }
    // argv points into the arrays in argumentBytes, so these are filled completely first, as
    // growing the vector later could move them, and must live until the spawn returns.
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const QByteArray workingDirectory = request_.workingDirectory.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input sees the end at once instead of waiting on this process's
    // stdin.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (request_.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        // The duplicates on 1 and 2 survive exec, while the original pipe ends are close-on-exec
        // and vanish, so the child holds each write end just once.
        posix_spawn_file_actions_adddup2(&actions, pipes.outputWrite.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipes.errorWrite.get(), STDERR_FILENO);
    }
    // With no directory given, the child starts in this process's working directory.
    if (!workingDirectory.isEmpty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec. Resetting these to their defaults lets the SIGTERM
    // from terminate() work even if this process ignores it.
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGTERM);
    sigaddset(&defaultSignals, SIGINT);
    sigaddset(&defaultSignals, SIGPIPE);
    // The signal mask is inherited too; an empty one keeps a signal blocked in the spawning thread
    // from staying blocked in the child.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Zero makes the child's own pid the group id, so signalling the group also reaches the
    // processes it starts, unless they move to another group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    // Returns the error number itself rather than setting errno. A name without a slash is looked
    // up in PATH, and the child gets this process's environment.
    const int failure =
        ::posix_spawnp(&child, executable.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw posixError(failure);
    }
    processIdentifier_ = child;
    // Set by the spawn itself, so the child leads its group from its first
    // instruction on.
    processGroupIdentifier_ = child;
}

// The shared pointer is taken by value so that it lives in the coroutine frame and keeps the
// control alive while the worker runs. A failed pipe or spawn ends the task with a PlatformError,
// an earlier cancellation with a CancellationError.
QCoro::Task<AgentProcessOutput>
AgentProcessControl::run(std::shared_ptr<AgentProcessControl> self) {
    Pipes pipes;
    if (!self->request_.discardOutput) {
        int output[2];
        int error[2];
        // Close-on-exec keeps other children of this process from inheriting a write end, which
        // would hold back the end of file.
        if (::pipe2(output, O_CLOEXEC) != 0) {
            throw posixError(errno);
        }
        // Owned before the next call that can fail, so an error on the second pipe still closes
        // the first.
        pipes.outputRead = FileDescriptor(output[0]);
        pipes.outputWrite = FileDescriptor(output[1]);
        if (::pipe2(error, O_CLOEXEC) != 0) {
            throw posixError(errno);
        }
        pipes.errorRead = FileDescriptor(error[0]);
        pipes.errorWrite = FileDescriptor(error[1]);
    }
    pid_t child = 0;
    {
        // Checking and launching under one lock leaves no gap: terminate() comes either before,
        // and nothing is spawned, or after, and finds a pid to signal.
        const std::lock_guard guard(self->lock_);
        if (self->isCancelled_) {
            throw CancellationError();
        }
        self->launch(pipes);
        child = *self->processIdentifier_;
    }
    // Only the child and what it starts may hold the write ends now, so the
    // readers see the end once they have all gone.
    pipes.outputWrite.reset();
    pipes.errorWrite.reset();

    if (self->request_.timeLimit) {
        // The control stores this alarm itself, so a shared pointer in the callback would form a
        // cycle.
        const std::weak_ptr<AgentProcessControl> weakSelf = self;
        self->timeLimitAlarm_ =
            self->clock_.wakeAt(self->clock_.deadlineAfter(*self->request_.timeLimit), [weakSelf] {
                if (const auto control = weakSelf.lock()) {
                    control->terminate();
                }
            });
    }

    // Only the numbers go to the worker; pipes remains the owner in the coroutine frame.
    const int outputRead = pipes.outputRead.get();
    const int errorRead = pipes.errorRead.get();
    const int stopEvent = self->stopReadingEvent_;
    auto collect = [self, child, outputRead, errorRead, stopEvent] {
        Collected collected;
        // Both pipes need a reader at once: a child that fills one while only the other is being
        // read would block.
        std::thread outputReader;
        std::thread errorReader;
        if (outputRead >= 0) {
            outputReader = std::thread([&collected, outputRead, stopEvent] {
                collected.standardOutput = drain(outputRead, stopEvent);
            });
            errorReader = std::thread([&collected, errorRead, stopEvent] {
                collected.standardError = drain(errorRead, stopEvent);
            });
        }
        // Waits for the child alone, not for its descendants, and starts again when a signal
        // interrupts it.
        while (::waitpid(child, &collected.waitStatus, 0) < 0 && errno == EINTR) {
        }
        // Set before the joins, which can take longer when a descendant still holds a pipe. From
        // here on the pid may belong to another process.
        self->markReaped();
        // The readers are started together, so one test covers both. They write into collected and
        // must end before it is returned.
        if (outputReader.joinable()) {
            outputReader.join();
            errorReader.join();
        }
        return collected;
    };
    const Collected collected = co_await runOnWorkerThread(std::move(collect));
    // forceAlarm_ is left in place, so the forced stop can still reach group members that outlive
    // the child.
    self->timeLimitAlarm_.reset();
    self->stopReadingAlarm_.reset();
    co_return AgentProcessOutput{
        .terminationStatus = statusFromWait(collected.waitStatus),
        .standardOutput = decodeUtf8(collected.standardOutput).trimmed(),
        .standardError = decodeUtf8(collected.standardError),
    };
}

void AgentProcessControl::markReaped() {
    const std::lock_guard guard(lock_);
    isReaped_ = true;
}

// Only the first call sends signals; later ones return early and do not restart the grace period.
// Before a launch it just leaves the mark that run() checks.
void AgentProcessControl::terminate() {
    std::optional<pid_t> processIdentifier;
    std::optional<pid_t> processGroupIdentifier;
    bool isRunning = false;
    {
        const std::lock_guard guard(lock_);
        isCancelled_ = true;
        if (terminationRequested_) {
            return;
        }
        terminationRequested_ = true;
        processIdentifier = processIdentifier_;
        processGroupIdentifier = processGroupIdentifier_;
        isRunning = processIdentifier_.has_value() && !isReaped_;
    }
    if (!processIdentifier) {
        return;
    }
    // A negative pid addresses the whole group. That happens even after the child has been reaped,
    // since others in the group may still run.
    if (processGroupIdentifier) {
        ::kill(-*processGroupIdentifier, SIGTERM);
    } else if (!isRunning) {
        return;
    } else {
        ::kill(*processIdentifier, SIGTERM);
    }
    // The alarms keep the control alive until they fire: the forced stop
    // follows even when nobody waits for the child any more.
    onMainThread([self = shared_from_this(), processIdentifier, processGroupIdentifier] {
        self->forceAlarm_ =
            self->clock_.wakeAt(self->clock_.deadlineAfter(gracePeriod),
                                [self, processIdentifier, processGroupIdentifier] {
                                    self->forceTerminate(processIdentifier, processGroupIdentifier);
                                });
        self->armStopAlarms();
    });
}

// Bounds how long the readers wait for the end of file after a stop; they then return what they
// have kept. It does not cut short the wait for the child itself.
void AgentProcessControl::armStopAlarms() {
    const std::weak_ptr<AgentProcessControl> weakSelf = weak_from_this();
    stopReadingAlarm_ = clock_.wakeAt(clock_.deadlineAfter(endOfFileWait), [weakSelf] {
        if (const auto control = weakSelf.lock()) {
            // An eventfd takes writes of eight bytes; any nonzero value makes it readable.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written =
                ::write(control->stopReadingEvent_, &one, sizeof one);
        }
    });
}

void AgentProcessControl::forceTerminate(std::optional<pid_t> processIdentifier,
                                         std::optional<pid_t> processGroupIdentifier) {
    if (processGroupIdentifier) {
        ::kill(-*processGroupIdentifier, SIGKILL);
        return;
    }
    // Without a group, the single pid is signalled only while the child is unreaped, as the number
    // could otherwise be in use by another process.
    bool shouldKill = false;
    {
        const std::lock_guard guard(lock_);
        shouldKill = processIdentifier_ == processIdentifier && !isReaped_;
    }
    if (shouldKill) {
        ::kill(*processIdentifier, SIGKILL);
    }
}

} // namespace velmora
