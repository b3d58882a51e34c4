/*
 * Translates stored key codes and modifier masks into X11 keysyms, X11 masks and names for
 * display, and translates keysyms and masks back. Constant tables hold the data, and each lookup
 * is a linear search that gives an empty optional when no row matches. x11Keysym(), keysymName()
 * and keyCode() read the same key table, so a key added there works in both directions. Modifier
 * conversions all go through modifierFlags(), while display names come from separate tables that
 * cover fewer keys. Nothing here changes after it is built, so calls may come in any order.
 */
#include "KeyCodes.h"

#include <QList>

#include <algorithm>

namespace velmora::KeyCodes {
namespace {

// One row of the key table. Both numbers serve as search keys, so each must stay unique: a
// repeated one would make the search stop at the first row and hide the later one.
struct KeyEntry {
    qint64 keyCode;
    quint32 keysym;
    // The keysym's name in the X11 and xkb keysym tables.
    const char* keysymName;
};

// The US (ANSI) layout. Letters map to their lower-case keysyms, which is
// what X11 reports for the unshifted key. The keysyms are the numbers of the
// X11 protocol's keysym table (keysymdef.h, XF86keysym.h), which xkb shares.
constexpr std::array keyTable{
    KeyEntry{0, 0x0061, "a"},
    KeyEntry{1, 0x0073, "s"},
    KeyEntry{2, 0x0064, "d"},
    KeyEntry{3, 0x0066, "f"},
    KeyEntry{4, 0x0068, "h"},
    KeyEntry{5, 0x0067, "g"},
    KeyEntry{6, 0x007a, "z"},
    KeyEntry{7, 0x0078, "x"},
    KeyEntry{8, 0x0063, "c"},
    KeyEntry{9, 0x0076, "v"},
    KeyEntry{11, 0x0062, "b"},
    KeyEntry{12, 0x0071, "q"},
    KeyEntry{13, 0x0077, "w"},
    KeyEntry{14, 0x0065, "e"},
    KeyEntry{15, 0x0072, "r"},
    KeyEntry{16, 0x0079, "y"},
    KeyEntry{17, 0x0074, "t"},
    KeyEntry{18, 0x0031, "1"},
    KeyEntry{19, 0x0032, "2"},
    KeyEntry{20, 0x0033, "3"},
    KeyEntry{21, 0x0034, "4"},
    KeyEntry{22, 0x0036, "6"},
    KeyEntry{23, 0x0035, "5"},
    KeyEntry{24, 0x003d, "equal"},
    KeyEntry{25, 0x0039, "9"},
    KeyEntry{26, 0x0037, "7"},
    KeyEntry{27, 0x002d, "minus"},
    KeyEntry{28, 0x0038, "8"},
    KeyEntry{29, 0x0030, "0"},
    KeyEntry{30, 0x005d, "bracketright"},
    KeyEntry{31, 0x006f, "o"},
    KeyEntry{32, 0x0075, "u"},
    KeyEntry{33, 0x005b, "bracketleft"},
    KeyEntry{34, 0x0069, "i"},
    KeyEntry{35, 0x0070, "p"},
    KeyEntry{36, 0xff0d, "Return"},
    KeyEntry{37, 0x006c, "l"},
    KeyEntry{38, 0x006a, "j"},
    KeyEntry{39, 0x0027, "apostrophe"},
    KeyEntry{40, 0x006b, "k"},
    KeyEntry{41, 0x003b, "semicolon"},
    KeyEntry{42, 0x005c, "backslash"},
    KeyEntry{43, 0x002c, "comma"},
    KeyEntry{44, 0x002f, "slash"},
    KeyEntry{45, 0x006e, "n"},
    KeyEntry{46, 0x006d, "m"},
    KeyEntry{47, 0x002e, "period"},
    KeyEntry{48, 0xff09, "Tab"},
    KeyEntry{49, 0x0020, "space"},
    KeyEntry{50, 0x0060, "grave"},
    KeyEntry{51, 0xff08, "BackSpace"},
    KeyEntry{53, 0xff1b, "Escape"},
    KeyEntry{54, 0xffec, "Super_R"},
    KeyEntry{55, 0xffeb, "Super_L"},
    KeyEntry{56, 0xffe1, "Shift_L"},
    KeyEntry{57, 0xffe5, "Caps_Lock"},
    KeyEntry{58, 0xffe9, "Alt_L"},
    KeyEntry{59, 0xffe3, "Control_L"},
    KeyEntry{60, 0xffe2, "Shift_R"},
    KeyEntry{61, 0xffea, "Alt_R"},
    KeyEntry{62, 0xffe4, "Control_R"},
    // 63, Fn, never reaches X11.
    KeyEntry{64, 0xffce, "F17"},
    KeyEntry{65, 0xffae, "KP_Decimal"},
    KeyEntry{67, 0xffaa, "KP_Multiply"},
    KeyEntry{69, 0xffab, "KP_Add"},
    KeyEntry{71, 0xff7f, "Num_Lock"},
    KeyEntry{72, 0x1008ff13, "XF86AudioRaiseVolume"},
    KeyEntry{73, 0x1008ff11, "XF86AudioLowerVolume"},
    KeyEntry{74, 0x1008ff12, "XF86AudioMute"},
    KeyEntry{75, 0xffaf, "KP_Divide"},
    KeyEntry{76, 0xff8d, "KP_Enter"},
    KeyEntry{78, 0xffad, "KP_Subtract"},
    KeyEntry{79, 0xffcf, "F18"},
    KeyEntry{80, 0xffd0, "F19"},
    KeyEntry{81, 0xffbd, "KP_Equal"},
    KeyEntry{82, 0xffb0, "KP_0"},
    KeyEntry{83, 0xffb1, "KP_1"},
    KeyEntry{84, 0xffb2, "KP_2"},
    KeyEntry{85, 0xffb3, "KP_3"},
    KeyEntry{86, 0xffb4, "KP_4"},
    KeyEntry{87, 0xffb5, "KP_5"},
    KeyEntry{88, 0xffb6, "KP_6"},
    KeyEntry{89, 0xffb7, "KP_7"},
    KeyEntry{90, 0xffd1, "F20"},
    KeyEntry{91, 0xffb8, "KP_8"},
    KeyEntry{92, 0xffb9, "KP_9"},
    KeyEntry{96, 0xffc2, "F5"},
    KeyEntry{97, 0xffc3, "F6"},
    KeyEntry{98, 0xffc4, "F7"},
    KeyEntry{99, 0xffc0, "F3"},
    KeyEntry{100, 0xffc5, "F8"},
    KeyEntry{101, 0xffc6, "F9"},
    KeyEntry{103, 0xffc8, "F11"},
    KeyEntry{105, 0xffca, "F13"},
    KeyEntry{106, 0xffcd, "F16"},
    KeyEntry{107, 0xffcb, "F14"},
    KeyEntry{109, 0xffc7, "F10"},
    KeyEntry{111, 0xffc9, "F12"},
    KeyEntry{113, 0xffcc, "F15"},
    // The Help key sits where PC keyboards have Insert.
    KeyEntry{114, 0xff63, "Insert"},
    KeyEntry{115, 0xff50, "Home"},
    KeyEntry{116, 0xff55, "Prior"},
    KeyEntry{117, 0xffff, "Delete"},
    KeyEntry{118, 0xffc1, "F4"},
    KeyEntry{119, 0xff57, "End"},
    KeyEntry{120, 0xffbf, "F2"},
    KeyEntry{121, 0xff56, "Next"},
    KeyEntry{122, 0xffbe, "F1"},
    KeyEntry{123, 0xff51, "Left"},
    KeyEntry{124, 0xff53, "Right"},
    KeyEntry{125, 0xff54, "Down"},
    KeyEntry{126, 0xff52, "Up"},
};

// The X11 modifier masks (X.h): ShiftMask, ControlMask, Mod1Mask, Mod4Mask.
constexpr unsigned int x11ShiftMask = 1U << 0;
// Bit 1, the X11 LockMask, has no constant here, so Caps Lock is dropped when masks are converted.
constexpr unsigned int x11ControlMask = 1U << 2;
// Alt is taken to be Mod1 and Super to be Mod4, the usual X11 assignment; the server's own
// modifier mapping is not consulted.
constexpr unsigned int x11Mod1Mask = 1U << 3;
constexpr unsigned int x11Mod4Mask = 1U << 6;

// The upper- and lower-case Latin letters' keysyms.
constexpr quint32 keysymCapitalA = 0x41;
// Both ends of the range are included, so the test in keyCode() covers exactly the 26 letters.
constexpr quint32 keysymCapitalZ = 0x5a;
// The small letters lie 0x20 above the capitals in the same order, so one offset converts them
// all.
constexpr quint32 keysymSmallA = 0x61;

// Finds the row for a stored key code, or nullptr for a code without one, such as 10 or 63. The
// pointer refers to the constant table, so it stays valid and must not be deleted.
const KeyEntry* entryOf(qint64 keyCode) {
    const auto found =
        std::find_if(keyTable.begin(), keyTable.end(),
                     [keyCode](const KeyEntry& key) { return key.keyCode == keyCode; });
    return found == keyTable.end() ? nullptr : &*found;
}

// A key code with its display text, kept as a plain C string so that the table can be constexpr;
// lookUp() makes the QString.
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

// Kept apart from NamedKey so that a caller can tell a modifier key from a regular one by which
// lookup succeeds.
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

// Count is deduced from the table, so rows can be added without changing a size here. The text is
// read as UTF-8.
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

// The order of the rows matters: modifierFlagsIn() returns its flags in this order, whatever the
// bits' positions in the mask. The array is built on the first call, and the returned reference
// stays valid until the program's static objects are destroyed.
const std::array<ModifierFlag, 4>& modifierFlags() {
    static const std::array<ModifierFlag, 4> flags{
        ModifierFlag{controlFlag, QStringLiteral("⌃"), QStringLiteral("Ctrl"), x11ControlMask},
        ModifierFlag{optionFlag, QStringLiteral("⌥"), QStringLiteral("Alt"), x11Mod1Mask},
        ModifierFlag{shiftFlag, QStringLiteral("⇧"), QStringLiteral("Shift"), x11ShiftMask},
        ModifierFlag{commandFlag, QStringLiteral("⌘"), QStringLiteral("Super"), x11Mod4Mask},
    };
    return flags;
}

// Splits a stored mask into the known modifiers. Bits outside the four flags, such as device-side
// ones, are ignored, and a mask with none of the four gives an empty list.
QList<ModifierFlag> modifierFlagsIn(qint64 storedMask) {
    QList<ModifierFlag> present;
    for (const ModifierFlag& flag : modifierFlags()) {
        if ((storedMask & flag.mask) != 0) {
            present.append(flag);
        }
    }
    return present;
}

// Ctrl and Alt together give 4 | 8 = 12; adding Super (64) gives 76. A mask without any known flag
// gives 0.
unsigned int x11ModifierMask(qint64 storedMask) {
    unsigned int mask = 0;
    for (const ModifierFlag& flag : modifierFlagsIn(storedMask)) {
        mask |= flag.x11Mask;
    }
    return mask;
}

// The reverse of x11ModifierMask(): an X11 state of 5 has bits 1 and 4 set and becomes shiftFlag |
// controlFlag. Lock and mouse button bits in the state are dropped, so they do not affect a
// comparison with a stored chord.
qint64 storedModifierMask(unsigned int x11Mask) {
    qint64 mask = 0;
    for (const ModifierFlag& flag : modifierFlags()) {
        if ((x11Mask & flag.x11Mask) != 0) {
            mask |= flag.mask;
        }
    }
    return mask;
}

// Gives none for keys that simply type a character, such as code 0 (a), and also for named keys
// outside the phrase table, such as F13 (105). A caller needs another source of text for those.
std::optional<QString> keyPhrase(qint64 keyCode) {
    return lookUp(keyPhrases, keyCode);
}

// Succeeds for Fn (63) although x11Keysym() gives none for it, so a key with a modifier phrase is
// not necessarily one X11 can report.
std::optional<ModifierKey> modifierKey(qint64 keyCode) {
    const auto found =
        std::find_if(modifierKeys.begin(), modifierKeys.end(),
                     [keyCode](const NamedModifierKey& key) { return key.keyCode == keyCode; });
    if (found == modifierKeys.end()) {
        return std::nullopt;
    }
    return ModifierKey{QString::fromUtf8(found->phrase)};
}

// Key code 0 is a real key (a), so absence is shown by the empty optional and not by a zero.
std::optional<quint32> x11Keysym(qint64 keyCode) {
    const KeyEntry* const entry = entryOf(keyCode);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->keysym;
}

// 0x41 (A) becomes 0x41 - 0x41 + 0x61 = 0x61 and so finds key code 0. Only letters are folded: the
// keysym of a shifted digit, such as 0x21 for the exclamation mark, has no row and gives none.
std::optional<qint64> keyCode(quint32 x11Keysym) {
    // X11 reports a letter typed with Shift or Caps Lock as its upper-case
    // keysym; both stand for the same key.
    const quint32 keysym = (x11Keysym >= keysymCapitalA && x11Keysym <= keysymCapitalZ)
                               ? x11Keysym - keysymCapitalA + keysymSmallA
                               : x11Keysym;
    const auto found = std::find_if(keyTable.begin(), keyTable.end(),
                                    [keysym](const KeyEntry& key) { return key.keysym == keysym; });
    if (found == keyTable.end()) {
        return std::nullopt;
    }
    // May be 0, for the letter a, so callers must test the optional itself and not the number in
    // it.
    return found->keyCode;
}

// Gives the keysym table's name, not the one for display: code 116 is "Prior" here but "Page Up"
// from keyPhrase(). The names are plain ASCII, so reading them as Latin-1 loses nothing.
std::optional<QString> keysymName(qint64 keyCode) {
    const KeyEntry* const entry = entryOf(keyCode);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return QString::fromLatin1(entry->keysymName);
}

} // namespace velmora::KeyCodes
