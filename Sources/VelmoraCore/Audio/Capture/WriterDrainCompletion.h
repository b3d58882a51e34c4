#pragma once

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorotask.h>

#include <mutex>

namespace velmora {

// A one-shot signal that a stopped capture's writer has drained and closed
// its file. finish() may come from any thread; a waiter resumes on the thread
// it awaits from, through that thread's event loop.
class WriterDrainCompletion {
public:
    WriterDrainCompletion();
    WriterDrainCompletion(const WriterDrainCompletion&) = delete;
    WriterDrainCompletion& operator=(const WriterDrainCompletion&) = delete;

    bool isFinished() const;
    // Completes at once when finished, else when finish() is called.
    QCoro::Task<> wait() const;
    // The first call finishes; later calls do nothing.
    void finish();

private:
    mutable std::mutex mutex_;
    bool isFinished_ = false;
    QPromise<void> promise_;
    QFuture<void> future_;
};

} // namespace velmora
