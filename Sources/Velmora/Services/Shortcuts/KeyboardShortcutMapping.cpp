#include "KeyboardShortcutMapping.h"

#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"

#include <QChar>
#include <QList>

#include <array>

namespace velmora::KeyboardShortcutMapping {
namespace {

struct SpecialWord {
    const char16_t* word;
    Qt::Key key;
};

constexpr std::array specialWords{
    SpecialWord{u"Space", Qt::Key_Space},   SpecialWord{u"Return", Qt::Key_Return},
    SpecialWord{u"Tab", Qt::Key_Tab},       SpecialWord{u"Delete", Qt::Key_Backspace},
    SpecialWord{u"Escape", Qt::Key_Escape}, SpecialWord{u"\u2190", Qt::Key_Left},
    SpecialWord{u"\u2192", Qt::Key_Right},  SpecialWord{u"\u2191", Qt::Key_Up},
    SpecialWord{u"\u2193", Qt::Key_Down},
};

struct ModifierKey {
    qint64 storedFlag;
    Qt::KeyboardModifier modifier;
};

// The stored flags name the same keys here as in the global hotkeys.
constexpr std::array modifierKeys{
    ModifierKey{KeyCodes::controlFlag, Qt::ControlModifier},
    ModifierKey{KeyCodes::optionFlag, Qt::AltModifier},
    ModifierKey{KeyCodes::shiftFlag, Qt::ShiftModifier},
    ModifierKey{KeyCodes::commandFlag, Qt::MetaModifier},
};

Qt::KeyboardModifiers keyboardModifiers(quint64 storedFlags) {
    Qt::KeyboardModifiers modifiers;
    for (const KeyCodes::ModifierFlag& flag :
         KeyCodes::modifierFlagsIn(static_cast<qint64>(storedFlags))) {
        for (const ModifierKey& key : modifierKeys) {
            if (key.storedFlag == flag.mask) {
                modifiers |= key.modifier;
            }
        }
    }
    return modifiers;
}

} // namespace

std::optional<Qt::Key> keyEquivalent(const QString& display) {
    const QList<QStringView> words = QStringView(display).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return std::nullopt;
    }
    const QStringView word = words.last();
    for (const SpecialWord& special : specialWords) {
        if (word == QStringView(special.word)) {
            return special.key;
        }
    }
    // Qt names a character's key by its upper-case form ("k" and "K" are
    // both Key_K); a shifted key comes from the stored flags alone.
    const char32_t first = word.toUcs4().constFirst();
    return static_cast<Qt::Key>(QChar::toUpper(first));
}

QKeySequence keyboardShortcut(const std::optional<ModeShortcut>& configuredShortcut,
                              const QKeySequence& fallback) {
    if (!configuredShortcut) {
        return fallback;
    }
    const std::optional<Qt::Key> key = keyEquivalent(configuredShortcut->display);
    if (!key) {
        return fallback;
    }
    return QKeySequence(
        QKeyCombination(keyboardModifiers(configuredShortcut->modifierFlags), *key));
}

} // namespace velmora::KeyboardShortcutMapping
