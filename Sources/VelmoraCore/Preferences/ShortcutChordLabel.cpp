/*
 * Builds the label of a key chord from a key code and modifier flags. text first settles the case
 * of a modifier key used alone, then lists the flag words and ends with the key's word. That word
 * comes from KeyCodes::keyPhrase if it has one, else from the table here, else from the code
 * number.
 */
#include "ShortcutChordLabel.h"

#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace velmora::ShortcutChordLabel {
namespace {

struct NamedKey {
    quint16 keyCode;
    const char* name;
};

constexpr std::array keyNames{
    // Letters
    NamedKey{0, "A"},
    NamedKey{1, "S"},
    NamedKey{2, "D"},
    NamedKey{3, "F"},
    NamedKey{4, "H"},
    NamedKey{5, "G"},
    NamedKey{6, "Z"},
    NamedKey{7, "X"},
    NamedKey{8, "C"},
    NamedKey{9, "V"},
    NamedKey{11, "B"},
    NamedKey{12, "Q"},
    NamedKey{13, "W"},
    NamedKey{14, "E"},
    NamedKey{15, "R"},
    NamedKey{16, "Y"},
    NamedKey{17, "T"},
    NamedKey{31, "O"},
    NamedKey{32, "U"},
    NamedKey{34, "I"},
    NamedKey{35, "P"},
    NamedKey{37, "L"},
    NamedKey{38, "J"},
    NamedKey{40, "K"},
    NamedKey{45, "N"},
    NamedKey{46, "M"},
    // Digits
    NamedKey{18, "1"},
    NamedKey{19, "2"},
    NamedKey{20, "3"},
    NamedKey{21, "4"},
    NamedKey{23, "5"},
    NamedKey{22, "6"},
    NamedKey{26, "7"},
    NamedKey{28, "8"},
    NamedKey{25, "9"},
    NamedKey{29, "0"},
    // Punctuation
    NamedKey{24, "="},
    NamedKey{27, "-"},
    NamedKey{30, "]"},
    NamedKey{33, "["},
    NamedKey{39, "'"},
    NamedKey{41, ";"},
    NamedKey{42, "\\"},
    NamedKey{43, ","},
    NamedKey{44, "/"},
    NamedKey{47, "."},
    // Named keys
    NamedKey{49, "Space"},
    NamedKey{51, "Delete"},
    NamedKey{53, "Escape"},
    NamedKey{36, "Return"},
    NamedKey{48, "Tab"},
    // Arrows
    NamedKey{123, "←"},
    NamedKey{124, "→"},
    NamedKey{125, "↓"},
    NamedKey{126, "↑"},
};
// Catches an entry lost or added by accident: 26 letters, 10 digits, 10 punctuation keys, 5 named
// keys and 4 arrows make 55.
static_assert(keyNames.size() == 55);

QString keyWord(qint64 keyCode) {
    if (const std::optional<QString> phrase = KeyCodes::keyPhrase(keyCode)) {
        return *phrase;
    }
    // The range is checked before the cast to quint16, which would otherwise wrap: 65536 would
    // become 0 and show as "A" instead of "Key65536".
    if (keyCode < 0 || keyCode > std::numeric_limits<quint16>::max()) {
        return QStringLiteral("Key") + QString::number(keyCode);
    }
    return keyName(static_cast<quint16>(keyCode));
}

} // namespace

QString text(qint64 keyCode, quint64 modifiers) {
    if (const std::optional<KeyCodes::ModifierKey> key = KeyCodes::modifierKey(keyCode)) {
        return key->phrase;
    }
    QStringList parts;
    for (const KeyCodes::ModifierFlag& flag :
         KeyCodes::modifierFlagsIn(static_cast<qint64>(modifiers))) {
        parts.append(flag.word);
    }
    // The key comes last; with no flags set it is the only part and the label has no "+".
    parts.append(keyWord(keyCode));
    return parts.join(u'+');
}

QString keyName(quint16 keyCode) {
    // The table is grouped by kind, not sorted by code, so it is searched from the start. Code 49
    // gives "Space"; code 10 has no entry and gives "Key10".
    const auto found =
        std::find_if(keyNames.begin(), keyNames.end(),
                     [keyCode](const NamedKey& key) { return key.keyCode == keyCode; });
    if (found == keyNames.end()) {
        return QStringLiteral("Key") + QString::number(keyCode);
    }
    return QString::fromUtf8(found->name);
}

} // namespace velmora::ShortcutChordLabel
