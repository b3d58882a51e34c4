#pragma once

#include <QString>

namespace velmora {

// The road a key press of the global hotkey takes into the program: the X11
// key grab (an X11 session, or X11 windows under Xwayland), the desktop's
// GlobalShortcuts portal, or a binding of the compositor's own that runs
// `dantrel --hotkey press|release|tap`.
enum class HotkeyRoad {
    x11KeyGrab,
    desktopShortcutPortal,
    compositorKeyBinding,
};

// "X11 key grab", "Desktop shortcut (portal)", "Compositor key binding".
QString title(HotkeyRoad road);

// The road for this session: on X11 the key grab; on Wayland the portal
// where it offers GlobalShortcuts, else the compositor's own binding.
HotkeyRoad hotkeyRoadFor(bool waylandSession, bool portalOffersGlobalShortcuts);

} // namespace velmora
