#pragma once

#include <QString>

namespace velmora {

// The desktops whose own ways the program follows where they differ: where
// a hotkey is bound, what the desktop's dialogs ask of the user.
enum class DesktopKind { other, kde, gnome, hyprland, sway };

// The desktop named first in a $XDG_CURRENT_DESKTOP value (colon-separated
// names, compared without regard to case) that is one of the above.
DesktopKind desktopKindFrom(const QString& currentDesktop);

} // namespace velmora
