/*
 * Carries signals from the handler to the event loop through a non-blocking socket pair.
 * forwardSignal() writes the number as one byte, the notifier wakes the watcher's thread, and
 * readPendingSignals() drains the bytes and emits a Qt signal for each. The two descriptors are
 * process-wide, so the constructor refuses a second watcher while one lives.
 */
#include "UnixSignalWatcher.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace velmora {
namespace {

// The write end the handler uses; a signal handler can reach nothing else.
std::atomic<int> signalWriteDescriptor{-1};
int signalReadDescriptor = -1;

extern "C" void forwardSignal(int signalNumber) {
    // The handler may interrupt code between a failed call and its look at errno, so the write
    // must not leave its own errno behind.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteDescriptor.load(), &number, 1);
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signalNumbers_(signalNumbers) {
    if (signalWriteDescriptor.load() != -1) {
        throw PlatformError(QStringLiteral("POSIX"), EBUSY,
                            QStringLiteral("A signal watcher already exists"));
    }
    int descriptors[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, descriptors) != 0) {
        throw PlatformError(QStringLiteral("POSIX"), errno, QStringLiteral("socketpair failed"));
    }
    signalReadDescriptor = descriptors[0];
    signalWriteDescriptor.store(descriptors[1]);

    notifier_ = std::make_unique<QSocketNotifier>(signalReadDescriptor, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this,
            &UnixSignalWatcher::readPendingSignals);

    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last: a signal may arrive at once, and the handler needs the write end in place.
    for (const int signalNumber : signalNumbers_) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() {
    // The handler goes before the descriptors do. The signals get their default action back, not
    // an earlier handler.
    for (const int signalNumber : signalNumbers_) {
        ::signal(signalNumber, SIG_DFL);
    }
    notifier_.reset();
    const int writeDescriptor = signalWriteDescriptor.exchange(-1);
    ::close(writeDescriptor);
    ::close(signalReadDescriptor);
    signalReadDescriptor = -1;
}

void UnixSignalWatcher::readPendingSignals() {
    unsigned char number = 0;
    // The read end is non-blocking, so the loop ends once it is empty instead of stalling the
    // event loop.
    while (::read(signalReadDescriptor, &number, 1) == 1) {
        Q_EMIT signalReceived(number);
    }
}

} // namespace velmora
