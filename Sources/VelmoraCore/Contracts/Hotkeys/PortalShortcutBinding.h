#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// A shortcut as the desktop's GlobalShortcuts portal takes it: the trigger
// in the portal's syntax, or why the shortcut cannot be bound there.
struct PortalShortcutBinding {
    // The trigger in the portal's syntax ("CTRL+ALT+d", "LOGO+F9"); empty
    // when refused.
    QString trigger;
    // Why the shortcut cannot be bound; empty when it can.
    QString refusal;

    bool isRefused() const { return trigger.isEmpty(); }
    bool operator==(const PortalShortcutBinding&) const = default;

    // The trigger text of a regular key (stored key code) with stored
    // modifier flags: CTRL, ALT, SHIFT, LOGO, then the key's keysym name,
    // joined by '+'. None for a key without a keysym name.
    static std::optional<QString> triggerOf(qint64 keyCode, qint64 storedModifiers);
};

} // namespace velmora
