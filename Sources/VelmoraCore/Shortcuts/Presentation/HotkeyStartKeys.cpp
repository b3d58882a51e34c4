/*
 * Works out which keys to name for starting a recording, given the road the hotkey takes. The
 * pointer overload of of() reads the road's state and passes it to the other overload, which alone
 * decides chord and bound for a known road. phrase() and value() then turn that pair into text,
 * and a chord outranks bound in both.
 */
#include "HotkeyStartKeys.h"

#include "HotkeyRoadStatus.h"

namespace velmora {

HotkeyStartKeys HotkeyStartKeys::of(HotkeyRoad road, const QString& storedHotkeyDisplay,
                                    const QString& desktopTrigger, bool compositorBindingSeen) {
    switch (road) {
    case HotkeyRoad::x11KeyGrab:
        return {.chord = storedHotkeyDisplay, .bound = true};
    case HotkeyRoad::desktopShortcutPortal:
        return {.chord = desktopTrigger.isEmpty() ? storedHotkeyDisplay : desktopTrigger,
                .bound = true};
    case HotkeyRoad::compositorKeyBinding:
        break;
    }
    // The compositor road arrives here. A named trigger counts as bound even while
    // compositorBindingSeen is false.
    if (!desktopTrigger.isEmpty()) {
        return {.chord = desktopTrigger, .bound = true};
    }
    return {.chord = std::nullopt, .bound = compositorBindingSeen};
}

HotkeyStartKeys HotkeyStartKeys::of(const HotkeyRoadStatus* road,
                                    const QString& storedHotkeyDisplay) {
    if (road == nullptr) {
        return {.chord = storedHotkeyDisplay, .bound = true};
    }
    return of(road->road(), storedHotkeyDisplay, road->desktopTrigger(),
              road->compositorBindingSeen());
}

std::optional<QString> HotkeyStartKeys::phrase() const {
    if (chord) {
        return chord;
    }
    return bound ? std::optional<QString>(boundShortcutPhrase) : std::nullopt;
}

QString HotkeyStartKeys::value() const {
    return chord.value_or(bound ? boundShortcutValue : notBoundValue);
}

} // namespace velmora
