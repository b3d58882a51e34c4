/*
 * Probes the display server with a connection of its own, closed again at once, and leaves Qt's
 * connection alone.
 */
#include "DisplayReachability.h"

#include <X11/Xlib.h>
#include <wayland-client-core.h>

namespace velmora {

bool windowDisplayIsReachable(const QString& platformName) {
    if (platformName == QStringLiteral("xcb")) {
        // A null name makes Xlib take the display from DISPLAY.
        Display* const display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        XCloseDisplay(display);
        return true;
    }
    // A prefix test, so that variants such as "wayland-egl" count too.
    if (platformName.startsWith(QStringLiteral("wayland"))) {
        wl_display* const display = wl_display_connect(nullptr);
        if (display == nullptr) {
            return false;
        }
        wl_display_disconnect(display);
        return true;
    }
    return true;
}

} // namespace velmora
