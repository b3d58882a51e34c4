/*
 * Translates stored key codes and modifier masks into X11 keysyms, X11 modifier bits and readable
 * names, and back again. Key look-ups scan small fixed tables and return none for a code without a
 * row. keyTable serves both directions between codes and keysyms, while the list in
 * modifierFlags() is what all the mask conversions loop over, so both directions agree on which
 * modifiers exist. Nothing here opens a display.
 */
#include "KeyCodes.h"

#include <QList>

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace velmora::KeyCodes {
namespace {

// One row of keyTable. Codes and keysyms must each stay unique, because the searches stop at the
// first match and a repeated value would hide the later row in one direction.
struct KeyEntry {
    qint64 keyCode;
    quint32 keysym;
};

// The US (ANSI) layout. Letters map to their lower-case keysyms, which is
// what X11 reports for the unshifted key.
constexpr std::array keyTable{
    KeyEntry{0, XK_a},
    KeyEntry{1, XK_s},
    KeyEntry{2, XK_d},
    KeyEntry{3, XK_f},
    KeyEntry{4, XK_h},
    KeyEntry{5, XK_g},
    KeyEntry{6, XK_z},
    KeyEntry{7, XK_x},
    KeyEntry{8, XK_c},
    KeyEntry{9, XK_v},
    KeyEntry{11, XK_b},
    KeyEntry{12, XK_q},
    KeyEntry{13, XK_w},
    KeyEntry{14, XK_e},
    KeyEntry{15, XK_r},
    KeyEntry{16, XK_y},
    KeyEntry{17, XK_t},
    KeyEntry{18, XK_1},
    KeyEntry{19, XK_2},
    KeyEntry{20, XK_3},
    KeyEntry{21, XK_4},
    KeyEntry{22, XK_6},
    KeyEntry{23, XK_5},
    KeyEntry{24, XK_equal},
    KeyEntry{25, XK_9},
    KeyEntry{26, XK_7},
    KeyEntry{27, XK_minus},
    KeyEntry{28, XK_8},
    KeyEntry{29, XK_0},
    KeyEntry{30, XK_bracketright},
    KeyEntry{31, XK_o},
    KeyEntry{32, XK_u},
    KeyEntry{33, XK_bracketleft},
    KeyEntry{34, XK_i},
    KeyEntry{35, XK_p},
    KeyEntry{36, XK_Return},
    KeyEntry{37, XK_l},
    KeyEntry{38, XK_j},
    KeyEntry{39, XK_apostrophe},
    KeyEntry{40, XK_k},
    KeyEntry{41, XK_semicolon},
    KeyEntry{42, XK_backslash},
    KeyEntry{43, XK_comma},
    KeyEntry{44, XK_slash},
    KeyEntry{45, XK_n},
    KeyEntry{46, XK_m},
    KeyEntry{47, XK_period},
    KeyEntry{48, XK_Tab},
    KeyEntry{49, XK_space},
    KeyEntry{50, XK_grave},
    KeyEntry{51, XK_BackSpace},
    KeyEntry{53, XK_Escape},
    KeyEntry{54, XK_Super_R},
    KeyEntry{55, XK_Super_L},
    KeyEntry{56, XK_Shift_L},
    KeyEntry{57, XK_Caps_Lock},
    KeyEntry{58, XK_Alt_L},
    KeyEntry{59, XK_Control_L},
    KeyEntry{60, XK_Shift_R},
    KeyEntry{61, XK_Alt_R},
    KeyEntry{62, XK_Control_R},
    // 63, Fn, never reaches X11.
    KeyEntry{64, XK_F17},
    KeyEntry{65, XK_KP_Decimal},
    KeyEntry{67, XK_KP_Multiply},
    KeyEntry{69, XK_KP_Add},
    KeyEntry{71, XK_Num_Lock},
    KeyEntry{72, XF86XK_AudioRaiseVolume},
    KeyEntry{73, XF86XK_AudioLowerVolume},
    KeyEntry{74, XF86XK_AudioMute},
    KeyEntry{75, XK_KP_Divide},
    KeyEntry{76, XK_KP_Enter},
    KeyEntry{78, XK_KP_Subtract},
    KeyEntry{79, XK_F18},
    KeyEntry{80, XK_F19},
    KeyEntry{81, XK_KP_Equal},
    KeyEntry{82, XK_KP_0},
    KeyEntry{83, XK_KP_1},
    KeyEntry{84, XK_KP_2},
    KeyEntry{85, XK_KP_3},
    KeyEntry{86, XK_KP_4},
    KeyEntry{87, XK_KP_5},
    KeyEntry{88, XK_KP_6},
    KeyEntry{89, XK_KP_7},
    KeyEntry{90, XK_F20},
    KeyEntry{91, XK_KP_8},
    KeyEntry{92, XK_KP_9},
    KeyEntry{96, XK_F5},
    KeyEntry{97, XK_F6},
    KeyEntry{98, XK_F7},
    KeyEntry{99, XK_F3},
    KeyEntry{100, XK_F8},
    KeyEntry{101, XK_F9},
    KeyEntry{103, XK_F11},
    KeyEntry{105, XK_F13},
    KeyEntry{106, XK_F16},
    KeyEntry{107, XK_F14},
    KeyEntry{109, XK_F10},
    KeyEntry{111, XK_F12},
    KeyEntry{113, XK_F15},
    // The Help key sits where PC keyboards have Insert.
    KeyEntry{114, XK_Insert},
    KeyEntry{115, XK_Home},
    KeyEntry{116, XK_Prior},
    KeyEntry{117, XK_Delete},
    KeyEntry{118, XK_F4},
    KeyEntry{119, XK_End},
    KeyEntry{120, XK_F2},
    KeyEntry{121, XK_Next},
    KeyEntry{122, XK_F1},
    KeyEntry{123, XK_Left},
    KeyEntry{124, XK_Right},
    KeyEntry{125, XK_Down},
    KeyEntry{126, XK_Up},
};

// A key code with the name shown for it; the text is read as UTF-8 by lookUp().
struct NamedKey {
    qint64 keyCode;
    const char* text;
};

// Keys whose name in a chord differs from the character they type.
constexpr std::array keyPhrases{
    NamedKey{36, "Return"},       NamedKey{48, "Tab"},         NamedKey{49, "Space"},
    NamedKey{51, "Backspace"},    NamedKey{53, "Escape"},      NamedKey{117, "Delete"},
    NamedKey{115, "Home"},        NamedKey{119, "End"},        NamedKey{116, "Page Up"},
    NamedKey{121, "Page Down"},   NamedKey{114, "Insert"},     NamedKey{123, "Left Arrow"},
    NamedKey{124, "Right Arrow"}, NamedKey{125, "Down Arrow"}, NamedKey{126, "Up Arrow"},
    NamedKey{122, "F1"},          NamedKey{120, "F2"},         NamedKey{99, "F3"},
    NamedKey{118, "F4"},          NamedKey{96, "F5"},          NamedKey{97, "F6"},
    NamedKey{98, "F7"},           NamedKey{100, "F8"},         NamedKey{101, "F9"},
    NamedKey{109, "F10"},         NamedKey{103, "F11"},        NamedKey{111, "F12"},
};

// Left-hand keys carry the plain name and right-hand ones the prefix "Right". Code 63 has a row
// here but none in keyTable, so modifierKey(63) gives "Fn" while x11Keysym(63) gives none.
struct NamedModifierKey {
    qint64 keyCode;
    const char* phrase;
};

// The Command and Option keys are the Super and Alt keys here.
constexpr std::array modifierKeys{
    NamedModifierKey{54, "Right Super"}, NamedModifierKey{55, "Super"},
    NamedModifierKey{56, "Shift"},       NamedModifierKey{57, "Caps Lock"},
    NamedModifierKey{58, "Alt"},         NamedModifierKey{59, "Ctrl"},
    NamedModifierKey{60, "Right Shift"}, NamedModifierKey{61, "Right Alt"},
    NamedModifierKey{62, "Right Ctrl"},  NamedModifierKey{63, "Fn"},
};

// Count is deduced from the table, so rows can be added without changing a size anywhere.
template <std::size_t Count>
std::optional<QString> lookUp(const std::array<NamedKey, Count>& table, qint64 keyCode) {
    const auto found = std::find_if(table.begin(), table.end(), [keyCode](const NamedKey& key) {
        return key.keyCode == keyCode;
    });
    if (found == table.end()) {
        return std::nullopt;
    }
    return QString::fromUtf8(found->text);
}

} // namespace

// The order of the rows matters: modifierFlagsIn() returns its entries in this order, whatever the
// order of the bits in the mask.
const std::array<ModifierFlag, 4>& modifierFlags() {
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // the returned reference stays valid. Alt is taken as Mod1 and Super as Mod4, without asking
    // the server for its modifier mapping.
    static const std::array<ModifierFlag, 4> flags{
        ModifierFlag{controlFlag, QStringLiteral("⌃"), QStringLiteral("Ctrl"), ControlMask},
        ModifierFlag{optionFlag, QStringLiteral("⌥"), QStringLiteral("Alt"), Mod1Mask},
        ModifierFlag{shiftFlag, QStringLiteral("⇧"), QStringLiteral("Shift"), ShiftMask},
        ModifierFlag{commandFlag, QStringLiteral("⌘"), QStringLiteral("Super"), Mod4Mask},
    };
    return flags;
}

// Bits that belong to none of the four modifiers are ignored, so a mask of 0 or one with only
// foreign bits gives an empty list.
QList<ModifierFlag> modifierFlagsIn(qint64 storedMask) {
    QList<ModifierFlag> present;
    for (const ModifierFlag& flag : modifierFlags()) {
        if ((storedMask & flag.mask) != 0) {
            present.append(flag);
        }
    }
    return present;
}

// Joins the X11 bits of the modifiers present. Control and Shift together give ControlMask 4 |
// ShiftMask 1 = 5.
unsigned int x11ModifierMask(qint64 storedMask) {
    unsigned int mask = 0;
    for (const ModifierFlag& flag : modifierFlagsIn(storedMask)) {
        mask |= flag.x11Mask;
    }
    return mask;
}

// The reverse of x11ModifierMask(). X11 state bits outside the four modifiers are dropped: 22 is
// Mod2 16 + Control 4 + Lock 2 and yields just the control flag, so Caps Lock, and Num Lock on its
// usual Mod2, do not alter the stored mask.
qint64 storedModifierMask(unsigned int x11Mask) {
    qint64 mask = 0;
    for (const ModifierFlag& flag : modifierFlags()) {
        if ((x11Mask & flag.x11Mask) != 0) {
            mask |= flag.mask;
        }
    }
    return mask;
}

// Covers keys that need a spoken name: 36 gives "Return", while 0, the A key, gives none and has
// to be named another way, such as by keysymName().
std::optional<QString> keyPhrase(qint64 keyCode) {
    return lookUp(keyPhrases, keyCode);
}

// A result also tells the caller that the key is a modifier. Caps Lock, 57, counts as one here
// although modifierFlags() has no flag for it.
std::optional<ModifierKey> modifierKey(qint64 keyCode) {
    const auto found =
        std::find_if(modifierKeys.begin(), modifierKeys.end(),
                     [keyCode](const NamedModifierKey& key) { return key.keyCode == keyCode; });
    if (found == modifierKeys.end()) {
        return std::nullopt;
    }
    return ModifierKey{QString::fromUtf8(found->phrase)};
}

// Gives the unshifted keysym: 9 becomes XK_v. Gaps in the numbering, such as 10, give none.
std::optional<quint32> x11Keysym(qint64 keyCode) {
    const auto found =
        std::find_if(keyTable.begin(), keyTable.end(),
                     [keyCode](const KeyEntry& key) { return key.keyCode == keyCode; });
    if (found == keyTable.end()) {
        return std::nullopt;
    }
    return found->keysym;
}

// Folds A to Z to lower case before searching, since the table holds lower-case letters: XK_V is
// 0x56, and 0x56 - 0x41 + 0x61 = 0x76, which is XK_v and so code 9. Other shifted symbols are not
// folded, so XK_exclam finds no row and gives none, not the code of the 1 key.
std::optional<qint64> keyCode(quint32 x11Keysym) {
    // X11 reports a letter typed with Shift or Caps Lock as its upper-case
    // keysym; both stand for the same key.
    const quint32 keysym =
        (x11Keysym >= XK_A && x11Keysym <= XK_Z) ? x11Keysym - XK_A + XK_a : x11Keysym;
    const auto found = std::find_if(keyTable.begin(), keyTable.end(),
                                    [keysym](const KeyEntry& key) { return key.keysym == keysym; });
    if (found == keyTable.end()) {
        return std::nullopt;
    }
    return found->keyCode;
}

// Goes through the keysym to X11's own name for it: 24 becomes XK_equal and then "equal".
std::optional<QString> keysymName(qint64 keyCode) {
    const std::optional<quint32> keysym = x11Keysym(keyCode);
    // A table look-up in libX11; no display is opened.
    const char* name = keysym ? XKeysymToString(*keysym) : nullptr;
    // Catches both a code that has no row in keyTable and a keysym libX11 has no name for.
    if (name == nullptr) {
        return std::nullopt;
    }
    // The text belongs to libX11 and must not be freed; the QString takes a copy.
    return QString::fromLatin1(name);
}

} // namespace velmora::KeyCodes
