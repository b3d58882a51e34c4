/*
 * Leads Xlib's report of a broken connection to the live handler's onLoss function.
 * connectionBroke() serves the whole process and connectionEnds() the connections given to
 * watch(); both go through runLossRoad(). Xlib's process-wide callback carries no user data, so
 * the function and the earlier handler are found through atomics, readable from any thread.
 */
#include "X11ConnectionLossHandler.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace velmora {
namespace {

// The live handler's road and the handler that was there before it.
std::atomic<const std::function<void()>*> activeRoad{nullptr};
std::atomic<XIOErrorHandler> previousHandler{nullptr};

void runLossRoad() {
    if (const std::function<void()>* const onLoss = activeRoad.load()) {
        (*onLoss)();
    }
}

int connectionBroke(Display* display) {
    runLossRoad();
    const XIOErrorHandler previous = previousHandler.load();
    return previous != nullptr ? previous(display) : 0;
}

#ifdef DANTREL_HAVE_XIO_ERROR_EXIT_HANDLER
void connectionEnds(Display* /*display*/, void* /*data*/) {
    runLossRoad();
    std::exit(1);
}
#endif

} // namespace

X11ConnectionLossHandler::X11ConnectionLossHandler(std::function<void()> onLoss)
    : onLoss_(std::move(onLoss)) {
    const std::function<void()>* expected = nullptr;
    // Succeeds only when no handler is registered. A second one throws before it touches Xlib's
    // handler, and as its destructor then never runs, the first registration stays intact.
    if (!activeRoad.compare_exchange_strong(expected, &onLoss_)) {
        throw PlatformError(QStringLiteral("POSIX"), EBUSY,
                            QStringLiteral("An X11 connection loss handler already exists"));
    }
    previous_ = XSetIOErrorHandler(connectionBroke);
    previousHandler.store(previous_);
}

X11ConnectionLossHandler::~X11ConnectionLossHandler() {
    XSetIOErrorHandler(previous_);
    activeRoad.store(nullptr);
    previousHandler.store(nullptr);
}

void X11ConnectionLossHandler::watch(_XDisplay* display) {
#ifdef DANTREL_HAVE_XIO_ERROR_EXIT_HANDLER
    XSetIOErrorExitHandler(display, connectionEnds, nullptr);
#else
    static_cast<void>(display);
#endif
}

} // namespace velmora
