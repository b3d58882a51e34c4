#pragma once

#include "ContinuousClock.h"

#include <qcoro/qcorotask.h>

#include <stop_token>

namespace velmora {

// Waits `duration` on `clock` from a main-thread coroutine, or less once
// `stop` is requested. Answers true when the whole time passed, false when
// the stop ended the wait. A stop requested before the call ends it at once.
// The waiter resumes from the event loop (or from a manual clock's advance),
// never inside the request of the stop.
//
// Main thread only; a stop may be requested from any thread.
QCoro::Task<bool> sleepFor(ContinuousClock& clock, ContinuousClock::Duration duration,
                           std::stop_token stop = {});

} // namespace velmora
