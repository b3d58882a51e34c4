#pragma once

#include <QtGlobal>

namespace velmora {

// A chord the global hotkey takes for itself: the stored key code and
// modifier flags, or the key with any modifiers.
struct GlobalHotkeyChord {
    quint16 keyCode = 0;
    quint64 modifiers = 0;
    bool anyModifiers = false;

    bool operator==(const GlobalHotkeyChord&) const = default;
};

} // namespace velmora
