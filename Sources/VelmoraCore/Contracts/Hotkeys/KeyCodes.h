#pragma once

#include "VelmoraCore/Contracts/Hotkeys/StoredHotkeyCodes.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// Hotkeys are stored as the virtual key codes and modifier-flag masks of the
// keyboard layer the settings format was first written for (Space is 49,
// Option is 524288). These tables give those numbers their names and their
// X11 counterparts, so the settings keep one format whatever reads them.
namespace velmora::KeyCodes {

// One modifier flag of the stored modifier mask.
struct ModifierFlag {
    qint64 mask = 0;
    // The glyph kept in the stored display text of a captured shortcut.
    QString symbol;
    // The name shown in a chord ("Ctrl", "Alt", "Shift", "Super").
    QString word;
    // The matching X11 modifier mask (ShiftMask, ControlMask, Mod1Mask, ...).
    unsigned int x11Mask = 0;

    bool operator==(const ModifierFlag&) const = default;
};

// Control, Option (Alt), Shift, Command (Super): the order in which hotkey
// texts list modifiers.
const std::array<ModifierFlag, 4>& modifierFlags();

// The flags of modifierFlags() set in a stored mask, in their order. Other
// bits are ignored.
QList<ModifierFlag> modifierFlagsIn(qint64 storedMask);

// The X11 modifier mask of a stored mask, and back. Bits without a
// counterpart are dropped.
unsigned int x11ModifierMask(qint64 storedMask);
qint64 storedModifierMask(unsigned int x11Mask);

// The name of a key in a chord whose name is not the character it types
// ("Return", "Backspace", "Left Arrow", "F5"); none for the other keys.
std::optional<QString> keyPhrase(qint64 keyCode);

// A modifier key (54, right Command, to 63, Fn) used alone as the hotkey,
// named as this keyboard labels it ("Right Super", "Right Alt").
struct ModifierKey {
    QString phrase;

    bool operator==(const ModifierKey&) const = default;
};
std::optional<ModifierKey> modifierKey(qint64 keyCode);

// The X11 keysym of a stored key code (letters as their lower-case keysym),
// and the stored key code of a keysym; none where the keyboards differ.
std::optional<quint32> x11Keysym(qint64 keyCode);
std::optional<qint64> keyCode(quint32 x11Keysym);

// The keysym name of a stored key code as xkb and X11 write it ("d", "F9",
// "space", "bracketleft"); none where x11Keysym() has none.
std::optional<QString> keysymName(qint64 keyCode);

} // namespace velmora::KeyCodes
