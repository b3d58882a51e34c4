#pragma once

#include "VelmoraCore/Shortcuts/ModeShortcut.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

class UserDefaultsStore;

// Finds which stored binding a pressed chord belongs to. Only the key code
// and the shift, control, option and command bits take part: caps lock, the
// function key, the numeric pad and the device-side bits never do, nor does
// the label.
namespace ShortcutStoreLookup {

// Shift 0x20000, control 0x40000, option 0x80000, command 0x100000.
inline constexpr quint64 relevantModifierMask = 0x1E0000;

quint64 normalizedModifiers(quint64 modifiers);

// Whether two stored chords are one chord: the same key code and the same
// relevant modifier bits, whatever their labels and other bits.
bool isSameChord(const ModeShortcut& shortcut, const ModeShortcut& other);

// Whether a stored chord is the pressed one. A stored key code outside
// 0-65535 is never pressed.
bool matches(const ModeShortcut& shortcut, quint16 keyCode, quint64 modifiers);

// The member name of the first binding, in the map's order, that matches.
std::optional<QString> firstMatchingName(quint16 keyCode, quint64 modifiers,
                                         const ModeShortcutMap& shortcuts);

// The same over the binding map stored as data under storageKey; none when
// nothing is stored there or it does not decode.
std::optional<QString> firstMatchingName(quint16 keyCode, quint64 modifiers,
                                         const UserDefaultsStore& defaults,
                                         const QString& storageKey);

// The first matching binding's name turned into an action (or a mode
// identifier) by transformAction. When that name names nothing, the answer
// is none: later bindings are not searched.
template <typename Transform>
auto firstAction(quint16 keyCode, quint64 modifiers, const ModeShortcutMap& shortcuts,
                 Transform transformAction) -> decltype(transformAction(QString())) {
    const std::optional<QString> name = firstMatchingName(keyCode, modifiers, shortcuts);
    if (!name) {
        return std::nullopt;
    }
    return transformAction(*name);
}

template <typename Transform>
auto firstAction(quint16 keyCode, quint64 modifiers, const UserDefaultsStore& defaults,
                 const QString& storageKey, Transform transformAction)
    -> decltype(transformAction(QString())) {
    const std::optional<QString> name = firstMatchingName(keyCode, modifiers, defaults, storageKey);
    if (!name) {
        return std::nullopt;
    }
    return transformAction(*name);
}

} // namespace ShortcutStoreLookup
} // namespace velmora
