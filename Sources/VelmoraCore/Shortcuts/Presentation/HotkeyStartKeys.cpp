#include "HotkeyStartKeys.h"

namespace velmora {

std::optional<QString> HotkeyStartKeys::keys(HotkeyRoad road, const QString& storedHotkeyDisplay,
                                             const QString& desktopTrigger,
                                             bool compositorBindingSeen) {
    switch (road) {
    case HotkeyRoad::x11KeyGrab:
        return storedHotkeyDisplay;
    case HotkeyRoad::desktopShortcutPortal:
        return desktopTrigger.isEmpty() ? storedHotkeyDisplay : desktopTrigger;
    case HotkeyRoad::compositorKeyBinding:
        break;
    }
    if (compositorBindingSeen) {
        return storedHotkeyDisplay;
    }
    return std::nullopt;
}

} // namespace velmora
