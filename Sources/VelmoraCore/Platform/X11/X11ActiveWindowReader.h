#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"

#include <QString>

#include <optional>

namespace velmora {

class X11Display;

// Reads the window the window manager marks active (the root window's
// _NET_ACTIVE_WINDOW) and what it declares about itself: _NET_WM_PID, the
// desktop-entry id (_GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE),
// WM_CLASS and its title (_NET_WM_NAME, else WM_NAME). Only the X server is
// asked, never the application, so the read cannot hang on a stuck program.
class X11ActiveWindowReader {
public:
    X11ActiveWindowReader() = delete;

    // None without a display, without a window manager that publishes the
    // active window, or when no window is active.
    static std::optional<ActiveWindowInfo> read(const QString& displayName = {});
    // The same on a connection the caller keeps.
    static std::optional<ActiveWindowInfo> read(X11Display& connection);
};

} // namespace velmora
