#include "X11ActiveWindowReader.h"

#include "X11Display.h"
#include "X11WindowProperties.h"

#include <X11/Xlib.h>

namespace velmora {

std::optional<ActiveWindowInfo> X11ActiveWindowReader::read(const QString& displayName) {
    X11Display connection(displayName);
    return read(connection);
}

std::optional<ActiveWindowInfo> X11ActiveWindowReader::read(X11Display& connection) {
    namespace Properties = X11WindowProperties;
    if (!connection.isOpen()) {
        return std::nullopt;
    }
    // An error from an earlier request on a kept connection is not this
    // read's.
    connection.takeError();
    Display* display = connection.get();
    const auto active =
        Properties::cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!active || *active == 0) {
        return std::nullopt;
    }
    const auto window = static_cast<Window>(*active);
    ActiveWindowInfo info;
    info.processIdentifier = Properties::processIdentifier(display, window);
    info.desktopEntryId = Properties::desktopEntryId(display, window);
    info.windowClass = Properties::windowClass(display, window);
    info.title = Properties::text(display, window, "_NET_WM_NAME");
    if (!info.title) {
        info.title = Properties::text(display, window, "WM_NAME");
    }
    // A window that is gone by now answered every question with an error.
    if (connection.takeError()) {
        return std::nullopt;
    }
    return info;
}

} // namespace velmora
