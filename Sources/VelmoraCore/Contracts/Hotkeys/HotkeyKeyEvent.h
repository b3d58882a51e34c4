#pragma once

#include <QtGlobal>

namespace velmora {

// A key press or release seen inside the program's own windows or observed
// globally without the power to swallow it: the stored key code, the event's
// modifier flags (stored bits, device-side bits included) and whether it is
// an automatic repeat.
struct HotkeyKeyEvent {
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    bool isRepeat = false;

    bool operator==(const HotkeyKeyEvent&) const = default;
};

} // namespace velmora
