/*
 * Maps each road kind to a fixed title.
 */
#include "KeystrokeRoadKind.h"

namespace velmora {

QString keystrokeRoadTitle(KeystrokeRoadKind kind) {
    switch (kind) {
    case KeystrokeRoadKind::x11Keystrokes:
        return QStringLiteral("X11 keystrokes");
    case KeystrokeRoadKind::waylandVirtualKeyboard:
        return QStringLiteral("Wayland virtual keyboard");
    case KeystrokeRoadKind::remoteDesktopPortal:
        return QStringLiteral("Desktop remote-input permission");
    }
    // Reached only by a value outside the enumerators, which yields a null string.
    return {};
}

} // namespace velmora
