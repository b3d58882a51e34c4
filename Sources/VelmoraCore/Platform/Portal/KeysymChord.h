#pragma once

#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"

#include <cstdint>
#include <vector>

namespace velmora {

// A keystroke as xkb keysyms: the modifiers to hold, in the order they are
// pressed, and the key pressed while they are held.
struct KeysymChord {
    // The keysyms the chords use (xkbcommon-keysyms.h).
    static constexpr std::int32_t controlLeft = 0xffe3;
    static constexpr std::int32_t shiftLeft = 0xffe1;
    static constexpr std::int32_t letterV = 0x76;
    static constexpr std::int32_t insert = 0xff63;
    static constexpr std::int32_t returnKey = 0xff0d;

    std::vector<std::int32_t> modifiers;
    std::int32_t key = 0;

    // One key event: a keysym going down or up.
    struct KeyEvent {
        std::int32_t keysym = 0;
        bool pressed = false;
        bool operator==(const KeyEvent&) const = default;
    };

    static KeysymChord of(SyntheticKeystroke keystroke);

    // The chord typed out: the modifiers pressed, the key pressed and
    // released, the modifiers released in reverse order.
    std::vector<KeyEvent> keyEvents() const;

    bool operator==(const KeysymChord&) const = default;
};

} // namespace velmora
