/*
 * Parks the coroutine on a zero-length single-shot timer that the event loop fires.
 */
#include "EventLoopYield.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace velmora {

QCoro::Task<> yieldToEventLoop() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace velmora
