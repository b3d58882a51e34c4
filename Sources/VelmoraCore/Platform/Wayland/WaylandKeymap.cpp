/*
 * Turns an xkb keymap text into ready-made key events. compile() parses the text with xkbcommon;
 * for each keystroke it tries, chordOf() names the keysyms, keyFor() finds their keys, and
 * eventsOf() plays the chord through an xkb state to record the modifiers after each press and
 * release. The results go into the map that eventsFor() reads, so a later lookup needs no
 * xkbcommon call. pasteKeys() sends the built-in text down the same path, so its events follow
 * from that text.
 */
#include "WaylandKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

// Five keys at their usual evdev places, with the types and the modifier
// actions xkb needs to know Control and Shift. The highest key code holds no
// key: GTK 3 on Wayland looks a keysym's key up below the keymap's highest
// code only, so a binding on a key there (Shift+Insert in a GTK text field)
// would never match.
constexpr char pasteKeymapText[] = R"(xkb_keymap {
    xkb_keycodes "dantrel" {
        minimum = 8;
        maximum = 255;
        <RTRN> = 36;
        <LCTL> = 37;
        <LFSH> = 50;
        <AB04> = 55;
        <INS> = 118;
        <I255> = 255;
    };
    xkb_types "dantrel" {
        type "ONE_LEVEL" {
            modifiers = none;
            level_name[Level1] = "Any";
        };
        type "ALPHABETIC" {
            modifiers = Shift+Lock;
            map[Shift] = Level2;
            map[Lock] = Level2;
            level_name[Level1] = "Base";
            level_name[Level2] = "Caps";
        };
    };
    xkb_compatibility "dantrel" {
        interpret Shift_L {
            action = SetMods(modifiers = Shift);
        };
        interpret Control_L {
            action = SetMods(modifiers = Control);
        };
    };
    xkb_symbols "dantrel" {
        key <RTRN> { [ Return ] };
        key <LCTL> { [ Control_L ] };
        key <LFSH> { [ Shift_L ] };
        key <AB04> { type = "ALPHABETIC", [ v, V ] };
        key <INS> { [ Insert ] };
        modifier_map Shift { <LFSH> };
        modifier_map Control { <LCTL> };
    };
};
)";

// The difference between an xkb key code and the evdev code the protocol
// carries.
constexpr quint32 evdevOffset = 8;

using XkbContext = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using XkbKeymap = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using XkbState = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;

// The keys of each keystroke by keysym name, in the order they go down.
std::vector<const char*> chordOf(SyntheticKeystroke keystroke) {
    switch (keystroke) {
    case SyntheticKeystroke::controlV:
        return {"Control_L", "v"};
    case SyntheticKeystroke::controlShiftV:
        return {"Control_L", "Shift_L", "v"};
    case SyntheticKeystroke::shiftInsert:
        return {"Shift_L", "Insert"};
    case SyntheticKeystroke::returnKey:
        return {"Return"};
    }
    // A value that matches no case gives an empty chord, for which eventsOf() returns an empty
    // list rather than nullopt.
    return {};
}

// The key whose first level gives keysymName.
std::optional<xkb_keycode_t> keyFor(xkb_keymap* keymap, const char* keysymName) {
    const xkb_keysym_t wanted = xkb_keysym_from_name(keysymName, XKB_KEYSYM_NO_FLAGS);
    // The scan goes upwards, so the lowest key code wins when several keys give the same keysym.
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
        const xkb_keysym_t* symbols = nullptr;
        // Layout 0, level 0 is what the key gives with no modifier held. In the built-in keymap
        // "v" is found at key 55, while "V" would not be found, as it sits on the second level. A
        // code without a key gives a count of 0 and is passed over.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols);
        if (count > 0 && symbols[0] == wanted) {
            return key;
        }
    }
    return std::nullopt;
}

// Applies the key to state before reading the masks, so the event carries the modifiers it leaves
// behind. Calls must therefore follow the order of the chord. Key 55 (v) goes out as evdev code
// 47.
WaylandKeyEvent eventFor(xkb_state* state, xkb_keycode_t key, bool pressed) {
    xkb_state_update_key(state, key, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    return {key - evdevOffset, pressed,
            WaylandModifierState{xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                 xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                 xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                 xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE)}};
}

// For controlV in the built-in keymap the events are 29 down, 47 down, 47 up, 29 up. Control's
// mask is 4, so the depressed masks are 4, 4, 4 and 0.
std::optional<QList<WaylandKeyEvent>> eventsOf(xkb_keymap* keymap, SyntheticKeystroke keystroke) {
    std::vector<xkb_keycode_t> keys;
    for (const char* name : chordOf(keystroke)) {
        const std::optional<xkb_keycode_t> key = keyFor(keymap, name);
        // One missing key drops the whole keystroke, since part of a chord would be a different
        // keystroke.
        if (!key) {
            return std::nullopt;
        }
        keys.push_back(*key);
    }
    // A new state for each keystroke starts with nothing held, so no modifier carries over from
    // the chord before.
    const XkbState state(xkb_state_new(keymap), &xkb_state_unref);
    if (!state) {
        return std::nullopt;
    }
    QList<WaylandKeyEvent> events;
    for (const xkb_keycode_t key : keys) {
        events.append(eventFor(state.get(), key, true));
    }
    // Modifiers went down first and so come up last; the main key's release still reports them as
    // held.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        events.append(eventFor(state.get(), *key, false));
    }
    return events;
}

} // namespace

QList<WaylandKeyEvent> WaylandKeymap::eventsFor(SyntheticKeystroke keystroke) const {
    const auto found = keystrokes.find(keystroke);
    return found != keystrokes.end() ? found->second : QList<WaylandKeyEvent>{};
}

WaylandKeymap WaylandKeymap::pasteKeys() {
    return compile(QByteArray(pasteKeymapText));
}

WaylandKeymap WaylandKeymap::compile(QByteArray text) {
    // The text moves into the result first, so the early returns below still hand it back, with no
    // keystrokes. From here on it must be read as compiled.text, because the parameter has been
    // moved from.
    WaylandKeymap compiled{std::move(text), {}};
    // Without default include paths and environment names, the outcome depends on the text and not
    // on the machine's xkb setup. The text has to be self-contained: an include statement would
    // find no files.
    const XkbContext context(
        xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                       XKB_CONTEXT_NO_ENVIRONMENT_NAMES)),
        &xkb_context_unref);
    if (!context) {
        return compiled;
    }
    const XkbKeymap keymap(xkb_keymap_new_from_buffer(context.get(), compiled.text.constData(),
                                                      static_cast<size_t>(compiled.text.size()),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS),
                           &xkb_keymap_unref);
    if (!keymap) {
        return compiled;
    }
    // Each keystroke stands alone: a keymap without an Insert key loses shiftInsert and keeps the
    // others. A keystroke added to the enum needs an entry here and a case in chordOf() before
    // eventsFor() can return events for it.
    for (const SyntheticKeystroke keystroke :
         {SyntheticKeystroke::controlV, SyntheticKeystroke::controlShiftV,
          SyntheticKeystroke::shiftInsert, SyntheticKeystroke::returnKey}) {
        if (std::optional<QList<WaylandKeyEvent>> events = eventsOf(keymap.get(), keystroke)) {
            compiled.keystrokes.emplace(keystroke, std::move(*events));
        }
    }
    return compiled;
}

} // namespace velmora
