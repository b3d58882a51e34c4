#pragma once

#include <qcoro/qcorotask.h>

namespace velmora {

// Suspends a main-thread coroutine for one turn of the event loop: it resumes
// only after the events already waiting have been handled, never inside the
// call that started it.
QCoro::Task<> yieldToEventLoop();

} // namespace velmora
