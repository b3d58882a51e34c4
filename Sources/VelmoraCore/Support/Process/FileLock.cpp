/*
 * Takes a flock lock without blocking the calling thread. A first non-blocking try settles the
 * uncontended case on the spot; only when another holder is in the way does a blocking wait move
 * to a worker thread. The open descriptor carries the lock and passes into the returned FileLock.
 */
#include "FileLock.h"

#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

PlatformError posixError(int code) {
    return PlatformError(QStringLiteral("NSPOSIXErrorDomain"), code,
                         QString::fromLocal8Bit(std::strerror(code)));
}

// Whether the lock was granted; throws for anything but a wait.
bool lock(int descriptor, int operation) {
    for (;;) {
        if (::flock(descriptor, operation) == 0) {
            return true;
        }
        if (errno == EWOULDBLOCK && (operation & LOCK_NB) != 0) {
            return false;
        }
        // A signal may interrupt a waiting flock; EINTR just tries again.
        if (errno != EINTR) {
            throw posixError(errno);
        }
    }
}

} // namespace

QCoro::Task<FileLock> FileLock::acquire(std::filesystem::path file, Mode mode) {
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold
    // the lock beyond this object's life.
    FileDescriptor descriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!descriptor.isOpen()) {
        throw posixError(errno);
    }
    const int operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
    if (!lock(descriptor.get(), operation | LOCK_NB)) {
        // The descriptor stays owned here; the worker only waits on it.
        const int waitingDescriptor = descriptor.get();
        auto wait = [waitingDescriptor, operation] {
            return lock(waitingDescriptor, operation);
        };
        co_await runOnWorkerThread(std::move(wait));
    }
    co_return FileLock(std::move(descriptor));
}

} // namespace velmora
