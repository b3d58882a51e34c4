#pragma once

#include "VelmoraCore/Shortcuts/ModeShortcut.h"

#include <QKeySequence>
#include <QString>

#include <optional>

// Turns a stored chord into the key binding of an in-app command. The key
// comes from the last word of the chord's label, the modifiers from its
// stored flags; the stored key code plays no part. A chord whose label names
// no key leaves the command's built-in chord in place.
namespace velmora::KeyboardShortcutMapping {

// The key named by the last space-separated word of a label: "Space",
// "Return", "Tab", "Delete" (Backspace), "Escape" and the arrows "←", "→",
// "↑", "↓" name those keys, any other word the key of its first character.
// None for an empty or all-space label.
std::optional<Qt::Key> keyEquivalent(const QString& display);

// The configured chord's key with its modifiers (stored command, control,
// option and shift bits are Super, Ctrl, Alt and Shift, as for the global
// hotkeys); the fallback when no chord is configured or its label names no
// key.
QKeySequence keyboardShortcut(const std::optional<ModeShortcut>& configuredShortcut,
                              const QKeySequence& fallback);

} // namespace velmora::KeyboardShortcutMapping
