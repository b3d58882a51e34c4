/*
 * Answers yes at once outside a Wayland session; inside one it opens a short-lived X connection
 * and reads the root window's active window id.
 */
#include "X11FocusedWindow.h"

#include "VelmoraCore/Platform/Desktop/DesktopSession.h"
#include "X11Display.h"
#include "X11WindowProperties.h"

#include <X11/Xlib.h>

namespace velmora {

bool X11FocusedWindow::isX11Window(const QString& displayName) {
    if (!DesktopSession::isWayland()) {
        return true;
    }
    const X11Display connection(displayName);
    if (!connection.isOpen()) {
        return false;
    }
    Display* display = connection.get();
    const std::optional<unsigned long> active =
        X11WindowProperties::cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    // A missing property and an id of 0 both mean that no X11 window is active.
    return active.has_value() && *active != 0;
}

} // namespace velmora
