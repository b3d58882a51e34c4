/*
 * Answers questions about stored key codes from one constant table, which pairs each standalone
 * modifier key with its generic flag and its left or right device bit. A lookup scans the table by
 * key code, and the wider modifier test adds the two codes the table leaves out.
 */
#include "ModifierKeyBits.h"

#include "StoredHotkeyCodes.h"

#include <algorithm>

namespace velmora {

const std::array<ModifierKeyBits, 8>& ModifierKeyBits::standaloneKeys() {
    // Together the device bits make up anyDeviceModifierMask (0x207F), so a bit changed here must
    // change there too.
    static constexpr std::array<ModifierKeyBits, 8> keys{
        ModifierKeyBits{54, KeyCodes::commandFlag, 0x10},
        ModifierKeyBits{55, KeyCodes::commandFlag, 0x08},
        ModifierKeyBits{56, KeyCodes::shiftFlag, 0x02},
        ModifierKeyBits{58, KeyCodes::optionFlag, 0x20},
        ModifierKeyBits{59, KeyCodes::controlFlag, 0x01},
        ModifierKeyBits{60, KeyCodes::shiftFlag, 0x04},
        ModifierKeyBits{61, KeyCodes::optionFlag, 0x40},
        ModifierKeyBits{62, KeyCodes::controlFlag, 0x2000},
    };
    return keys;
}

std::optional<ModifierKeyBits> ModifierKeyBits::of(qint64 keyCode) {
    const auto& keys = standaloneKeys();
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [keyCode](const auto& key) { return key.keyCode == keyCode; });
    if (found == keys.end()) {
        return std::nullopt;
    }
    return *found;
}

bool ModifierKeyBits::isModifierKey(qint64 keyCode) {
    return keyCode == capsLockKeyCode || keyCode == functionKeyCode || of(keyCode).has_value();
}

} // namespace velmora
