/*
 * Maps a keystroke to a chord of keysyms with of(), which keyEvents() then unfolds into presses
 * and releases.
 */
#include "KeysymChord.h"

#include <ranges>

namespace velmora {

KeysymChord KeysymChord::of(SyntheticKeystroke keystroke) {
    switch (keystroke) {
    case SyntheticKeystroke::controlV:
        return {{controlLeft}, letterV};
    case SyntheticKeystroke::controlShiftV:
        return {{controlLeft, shiftLeft}, letterV};
    case SyntheticKeystroke::shiftInsert:
        return {{shiftLeft}, insert};
    case SyntheticKeystroke::returnKey:
        return {{}, returnKey};
    }
    // A value without a case above is treated as Return.
    return {{}, returnKey};
}

// Control+Shift+V gives six events: Control down, Shift down, V down, V up, Shift up, Control up.
std::vector<KeysymChord::KeyEvent> KeysymChord::keyEvents() const {
    std::vector<KeyEvent> events;
    for (const std::int32_t modifier : modifiers) {
        events.push_back({modifier, true});
    }
    events.push_back({key, true});
    events.push_back({key, false});
    for (const std::int32_t modifier : modifiers | std::views::reverse) {
        events.push_back({modifier, false});
    }
    return events;
}

} // namespace velmora
