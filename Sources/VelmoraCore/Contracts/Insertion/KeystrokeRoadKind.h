#pragma once

#include <QString>

namespace velmora {

// The ways a keystroke can reach another application's window.
enum class KeystrokeRoadKind {
    // XTest on the X display: reaches X11 windows, also under Xwayland.
    x11Keystrokes,
    // A Wayland virtual keyboard (wlroots compositors such as sway).
    waylandVirtualKeyboard,
    // A RemoteDesktop portal session the desktop lets the program start
    // (GNOME, KDE).
    remoteDesktopPortal,
};

// How the settings and the diagnostics name a road.
QString keystrokeRoadTitle(KeystrokeRoadKind kind);

} // namespace velmora
