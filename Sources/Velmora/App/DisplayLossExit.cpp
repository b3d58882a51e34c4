#include "DisplayLossExit.h"

#include "VelmoraCore/Platform/Desktop/DisplayReachability.h"
#include "VelmoraCore/Platform/X11/X11ConnectionLossHandler.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"

#include <QGuiApplication>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

// The live one, for the message and exit handlers, which take no data.
std::atomic<const DisplayLossExit*> activeExit{nullptr};
std::atomic<QtMessageHandler> previousHandler{nullptr};

} // namespace

const QString DisplayLossExit::connectionBrokeWarning = QStringLiteral("The X11 connection broke");

DisplayLossExit::DisplayLossExit(ProcessExitRescue& rescue) : rescue_(rescue) {
    const DisplayLossExit* expected = nullptr;
    if (!activeExit.compare_exchange_strong(expected, this)) {
        throw PlatformError(QStringLiteral("POSIX"), EBUSY,
                            QStringLiteral("A display loss exit already exists"));
    }
    // Registered once for the process; it does nothing while none is alive.
    static const bool exitHandlerRegistered = std::atexit(rescueOnExit) == 0;
    static_cast<void>(exitHandlerRegistered);
    previousMessageHandler_ = qInstallMessageHandler(watchMessage);
    previousHandler.store(previousMessageHandler_);
    xlib_ = std::make_unique<X11ConnectionLossHandler>([this] { exitNow(); });
}

DisplayLossExit::~DisplayLossExit() {
    xlib_.reset();
    qInstallMessageHandler(previousMessageHandler_);
    activeExit.store(nullptr);
}

void DisplayLossExit::exitNow() const {
    rescue_.run(ProcessExitRescue::Ending::displayClosed);
    sayTheDisplayWent();
    ::_exit(1);
}

void DisplayLossExit::watchMessage(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message) {
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
    }
    if (type != QtWarningMsg || !message.startsWith(connectionBrokeWarning)) {
        return;
    }
    if (const DisplayLossExit* const exit = activeExit.load()) {
        exit->exitNow();
    }
}

void DisplayLossExit::rescueOnExit() {
    if (const DisplayLossExit* const exit = activeExit.load()) {
        // Qt's platform layer may notice a lost display first and exit by
        // itself; the display tells whether that is why.
        const bool displayWent = !windowDisplayIsReachable(QGuiApplication::platformName());
        exit->rescue_.run(displayWent ? ProcessExitRescue::Ending::displayClosed
                                      : ProcessExitRescue::Ending::other);
        if (displayWent) {
            sayTheDisplayWent();
        }
    }
}

void DisplayLossExit::sayTheDisplayWent() {
    // Straight to the descriptor: a thread the process leaves behind may
    // hold stdio's lock.
    const std::size_t length = std::strlen(displayWentLine);
    for (std::size_t written = 0; written < length;) {
        const ssize_t result = ::write(STDERR_FILENO, displayWentLine + written, length - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return;
        }
        written += static_cast<std::size_t>(result);
    }
}

} // namespace velmora
