/*
 * Compares chords by key code and masked modifier bits, and scans a binding map for the first
 * match. Both firstMatchingName overloads end in the same scan; the one over user defaults reads
 * and decodes the entry on each call, so it needs no store object and keeps no state between
 * calls.
 */
#include "ShortcutStoreLookup.h"

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/JsonReadError.h"

namespace velmora::ShortcutStoreLookup {

quint64 normalizedModifiers(quint64 modifiers) {
    // For example, 0x20100 & 0x1E0000 gives 0x20000, the same as shift alone.
    return modifiers & relevantModifierMask;
}

bool isSameChord(const ModeShortcut& shortcut, const ModeShortcut& other) {
    return shortcut.keyCode == other.keyCode &&
           normalizedModifiers(shortcut.modifierFlags) == normalizedModifiers(other.modifierFlags);
}

bool matches(const ModeShortcut& shortcut, quint16 keyCode, quint64 modifiers) {
    // The masked bits must be equal, not merely included: a chord stored with shift (0x20000) does
    // not match shift plus control (0x60000).
    return shortcut.keyCode == keyCode &&
           normalizedModifiers(shortcut.modifierFlags) == normalizedModifiers(modifiers);
}

std::optional<QString> firstMatchingName(quint16 keyCode, quint64 modifiers,
                                         const ModeShortcutMap& shortcuts) {
    for (auto entry = shortcuts.cbegin(); entry != shortcuts.cend(); ++entry) {
        if (matches(entry.value(), keyCode, modifiers)) {
            return entry.key();
        }
    }
    return std::nullopt;
}

std::optional<QString> firstMatchingName(quint16 keyCode, quint64 modifiers,
                                         const UserDefaultsStore& defaults,
                                         const QString& storageKey) {
    const std::optional<QByteArray> data = defaults.data(storageKey);
    if (!data) {
        return std::nullopt;
    }
    try {
        return firstMatchingName(keyCode, modifiers, decodeModeShortcutMap(*data));
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

} // namespace velmora::ShortcutStoreLookup
