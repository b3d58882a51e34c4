#pragma once

#include <QString>

namespace velmora {

// Whether the window that has the keyboard focus is an X11 window: the only
// kind that XTest keystrokes (X11KeystrokeRoad) reach.
class X11FocusedWindow {
public:
    X11FocusedWindow() = delete;

    // Always in an X11 session. In a Wayland session (WAYLAND_DISPLAY set,
    // or XDG_SESSION_TYPE "wayland") only while the compositor's X window
    // manager marks one of Xwayland's windows active (the root window's
    // _NET_ACTIVE_WINDOW), which it clears when a native Wayland window
    // takes the focus; false without an X display there.
    static bool isX11Window(const QString& displayName = {});
};

} // namespace velmora
