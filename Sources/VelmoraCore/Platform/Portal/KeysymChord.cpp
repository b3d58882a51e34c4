#include "KeysymChord.h"

#include <ranges>

namespace velmora {

KeysymChord KeysymChord::of(SyntheticKeystroke keystroke) {
    switch (keystroke) {
    case SyntheticKeystroke::controlV:
        return {{Keysym::controlLeft}, Keysym::v};
    case SyntheticKeystroke::controlShiftV:
        return {{Keysym::controlLeft, Keysym::shiftLeft}, Keysym::v};
    case SyntheticKeystroke::shiftInsert:
        return {{Keysym::shiftLeft}, Keysym::insert};
    case SyntheticKeystroke::returnKey:
        return {{}, Keysym::returnKey};
    }
    return {{}, Keysym::returnKey};
}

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
