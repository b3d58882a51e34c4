/*
 * Writes data_ into the pipe in two stages. The constructor writes until the pipe is full; if
 * bytes remain, a notifier calls writeMore() whenever there is room, and written_ keeps the
 * position between calls. A closed pipe_ marks the end after success and failure alike.
 */
#include "WaylandOutgoingTransfer.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace velmora {
namespace {

// write() with SIGPIPE held back on this thread: a reader that closed its
// end gives EPIPE, and the signal that write raised is taken off again
// (unless one was already waiting before).
ssize_t writeWithoutBrokenPipeSignal(int fd, const char* data, size_t size) {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t waitingBefore;
    sigpending(&waitingBefore);
    const bool alreadyWaiting = sigismember(&waitingBefore, SIGPIPE) == 1;
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previousMask);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    // The raised signal is still pending because it is blocked. It has to be taken off before the
    // old mask returns, or it would be delivered then.
    if (written < 0 && error == EPIPE && !alreadyWaiting) {
        const timespec noWait{0, 0};
        sigtimedwait(&brokenPipe, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // The calls since write() may have changed errno, which writeMore() uses to choose between
    // retrying, waiting and giving up.
    errno = error;
    return written;
}

} // namespace

WaylandOutgoingTransfer::WaylandOutgoingTransfer(FileDescriptor pipe, QByteArray data)
    : pipe_(std::move(pipe)), data_(std::move(data)) {
    if (!pipe_.isOpen()) {
        return;
    }
    fcntl(pipe_.get(), F_SETFL, fcntl(pipe_.get(), F_GETFL) | O_NONBLOCK);
    writeMore();
    if (!isFinished()) {
        writable_ = std::make_unique<QSocketNotifier>(pipe_.get(), QSocketNotifier::Write);
        QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(),
                         [this] { writeMore(); });
    }
}

WaylandOutgoingTransfer::~WaylandOutgoingTransfer() = default;

void WaylandOutgoingTransfer::writeMore() {
    while (pipe_.isOpen()) {
        if (written_ == data_.size()) {
            break;
        }
        const ssize_t count =
            writeWithoutBrokenPipeSignal(pipe_.get(), data_.constData() + written_,
                                         static_cast<size_t>(data_.size() - written_));
        if (count > 0) {
            written_ += count;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The pipe is full, so it stays open for the notifier. If 65536 of 100000 bytes went in,
        // the next call starts at offset 65536.
        if (count < 0 && errno == EAGAIN) {
            return;
        }
        break;
    }
    // Switched off before the descriptor closes, so it never watches a closed or reused number. It
    // is not deleted, as this may be running inside its signal; during the constructor's call it
    // is still null.
    if (writable_) {
        writable_->setEnabled(false);
    }
    pipe_.reset();
}

} // namespace velmora
