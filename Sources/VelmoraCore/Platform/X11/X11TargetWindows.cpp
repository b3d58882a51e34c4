/*
 * Passes the stored display name on: activate returns the pending request, or null when none could
 * be started, and destroying that object ends the wait for onActive.
 */
#include "X11TargetWindows.h"

#include "X11FocusedWindow.h"
#include "X11WindowActivation.h"

#include <utility>

namespace velmora {

X11TargetWindows::X11TargetWindows(QString displayName) : displayName_(std::move(displayName)) {}

std::unique_ptr<QObject> X11TargetWindows::activate(qint32 processIdentifier,
                                                    std::function<void()> onActive) {
    return X11WindowActivation::request(processIdentifier, std::move(onActive), displayName_);
}

bool X11TargetWindows::focusedWindowIsX11() const {
    return X11FocusedWindow::isX11Window(displayName_);
}

} // namespace velmora
