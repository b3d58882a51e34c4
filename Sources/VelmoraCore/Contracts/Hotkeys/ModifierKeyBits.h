#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace velmora {

// A modifier key of the stored hotkey format usable alone as the hotkey
// (54-56, 58-62): its stored key code, its generic flag in the stored
// modifier mask, and its device-side (left or right key) bit in an event's
// modifier flags, which tells the left key from the right one.
struct ModifierKeyBits {
    qint64 keyCode = 0;
    qint64 requiredModifier = 0;
    qint64 deviceModifier = 0;

    // Caps Lock (57) and Fn (63): modifier keys that cannot serve alone.
    static constexpr qint64 capsLockKeyCode = 57;
    static constexpr qint64 functionKeyCode = 63;
    // Every device-side modifier bit.
    static constexpr qint64 anyDeviceModifierMask = 0x207F;

    // Right and left Command, left Shift, left Option, left Control, right
    // Shift, right Option, right Control.
    static const std::array<ModifierKeyBits, 8>& standaloneKeys();
    // One of those eight; none for any other key code.
    static std::optional<ModifierKeyBits> of(qint64 keyCode);
    // One of those eight, Caps Lock or Fn.
    static bool isModifierKey(qint64 keyCode);

    bool operator==(const ModifierKeyBits&) const = default;
};

} // namespace velmora
