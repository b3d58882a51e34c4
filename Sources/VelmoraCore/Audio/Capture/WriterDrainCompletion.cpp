/*
 * A mutex-guarded flag lets just one caller finish the promise, and waiters await its future.
 */
#include "WriterDrainCompletion.h"

#include <qcoro/qcorofuture.h>

namespace velmora {

WriterDrainCompletion::WriterDrainCompletion() : future_(promise_.future()) {
    promise_.start();
}

bool WriterDrainCompletion::isFinished() const {
    const std::lock_guard lock(mutex_);
    return isFinished_;
}

QCoro::Task<> WriterDrainCompletion::wait() const {
    const QFuture<void> future = future_;
    co_await future;
}

void WriterDrainCompletion::finish() {
    {
        const std::lock_guard lock(mutex_);
        if (isFinished_) {
            return;
        }
        isFinished_ = true;
    }
    // Done outside the lock, so whatever finishing the promise triggers can call isFinished()
    // without deadlocking on the non-recursive mutex.
    promise_.finish();
}

} // namespace velmora
