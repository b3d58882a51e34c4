/*
 * Names the roads and picks one from two facts about the session.
 */
#include "HotkeyRoad.h"

namespace velmora {

QString title(HotkeyRoad road) {
    switch (road) {
    case HotkeyRoad::x11KeyGrab:
        return QStringLiteral("X11 key grab");
    case HotkeyRoad::desktopShortcutPortal:
        return QStringLiteral("Desktop shortcut (portal)");
    case HotkeyRoad::compositorKeyBinding:
        // Leaves the switch for the shared return, which also gives a value outside the enum a
        // title.
        break;
    }
    return QStringLiteral("Compositor key binding");
}

HotkeyRoad hotkeyRoadFor(bool waylandSession, bool portalOffersGlobalShortcuts) {
    // Without Wayland the portal is not considered, even when it offers shortcuts.
    if (!waylandSession) {
        return HotkeyRoad::x11KeyGrab;
    }
    return portalOffersGlobalShortcuts ? HotkeyRoad::desktopShortcutPortal
                                       : HotkeyRoad::compositorKeyBinding;
}

} // namespace velmora
