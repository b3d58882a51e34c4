#pragma once

#include <QtGlobal>

namespace velmora {

// One chord as the hotkey routing compares it: the stored key code and the
// stored modifier flags (shift 0x20000, control 0x40000, option 0x80000,
// command 0x100000).
struct ShortcutConfiguration {
    quint16 keyCode = 0;
    quint64 modifiers = 0;

    bool operator==(const ShortcutConfiguration&) const = default;
};

} // namespace velmora
