/*
 * Opens a connection of its own to the compositor and sends key events through a virtual keyboard
 * created on it. Each event carries the modifier state that goes with it. The sending methods use
 * keyboard_ directly, so isOpen() must be true before they are called.
 */
#include "UserChordKeyboard.h"

#include "HeadlessSway.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"
#include "VelmoraCore/Platform/Wayland/WaylandKeymap.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboard.h"

#include <QLoggingCategory>

#include <chrono>

namespace dantrel::test {
namespace {

Q_LOGGING_CATEGORY(userKeyboardLog, "dantrel.test.UserChordKeyboard")

// Two keys at their usual evdev places; Left Alt sets Mod1, as on a
// desktop's keymap.
constexpr char altSpaceKeymap[] = R"(xkb_keymap {
    xkb_keycodes "dantrel-user" {
        minimum = 8;
        maximum = 255;
        <LALT> = 64;
        <SPCE> = 65;
    };
    xkb_types "dantrel-user" {
        type "ONE_LEVEL" {
            modifiers = none;
            level_name[Level1] = "Any";
        };
    };
    xkb_compatibility "dantrel-user" {
        interpret Alt_L {
            action = SetMods(modifiers = Mod1);
        };
    };
    xkb_symbols "dantrel-user" {
        key <LALT> { [ Alt_L ] };
        key <SPCE> { [ space ] };
        modifier_map Mod1 { <LALT> };
    };
};
)";

// The evdev codes of the two keys (the xkb codes less 8), and Mod1's mask
// (the fourth of xkb's real modifiers).
constexpr quint32 leftAlt = 56;
// 65 - 8 = 57, as 64 - 8 = 56 for Left Alt: a keycode changed in the keymap must change here too.
constexpr quint32 space = 57;
// Shift, Lock and Control take bits 0 to 2, so Mod1 is bit 3, a mask of 8.
constexpr quint32 mod1 = 1U << 3;

} // namespace

UserChordKeyboard::UserChordKeyboard(const HeadlessSway& sway)
    : connection_(
          std::make_shared<velmora::WaylandConnection>(userKeyboardLog(), sway.socketPath()))
    , keyboard_(velmora::WaylandVirtualKeyboard::create(*connection_, altSpaceKeymap)) {
    // The round trip shows that the compositor has handled the requests sent so far; if it fails,
    // dropping the keyboard makes isOpen() false.
    if (keyboard_ && !connection_->roundtrip(std::chrono::seconds(5))) {
        keyboard_.reset();
    }
}

UserChordKeyboard::~UserChordKeyboard() = default;

bool UserChordKeyboard::pressAltSpace() {
    keyboard_->send({{leftAlt, true, {mod1, 0, 0, 0}}, {space, true, {mod1, 0, 0, 0}}});
    return connection_->roundtrip(std::chrono::seconds(5));
}

bool UserChordKeyboard::releaseAltSpace() {
    // Mod1 stays set while Space goes up and is cleared only with Alt's own release, the reverse
    // of the press.
    keyboard_->send({{space, false, {mod1, 0, 0, 0}}, {leftAlt, false, {}}});
    return connection_->roundtrip(std::chrono::seconds(5));
}

bool UserChordKeyboard::tapAltSpaceWithoutWaiting() {
    keyboard_->send({{leftAlt, true, {mod1, 0, 0, 0}},
                     {space, true, {mod1, 0, 0, 0}},
                     {space, false, {mod1, 0, 0, 0}},
                     {leftAlt, false, {}}});
    // A round trip here would wait for an answer that a compositor stopped by
    // HeadlessSway::pause() cannot give.
    return connection_->flush();
}

} // namespace dantrel::test
