#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"

#include <QString>

#include <optional>

namespace velmora {

class HotkeyRoadStatus;

// The keys the home, the first-run flow and the tray tell the user to press
// to start a recording, the way this desktop allows: on X11 the stored
// hotkey; on the portal the desktop's own words for its binding when it gave
// them (else the stored hotkey the desktop was asked to bind). On the
// compositor road the compositor binds the key, not the program: the key
// the desktop's settings bind to `dantrel --hotkey` where they name one
// (GNOME's custom shortcut); else, once the binding has been seen to run,
// no chord, since the stored hotkey need not be the key the user bound; and
// before that nothing, since nothing starts a recording until the user
// binds it.
struct HotkeyStartKeys {
    // Said instead of "Press …" where the compositor must bind the hotkey
    // first.
    static inline const QString bindInCompositorFirst =
        QStringLiteral("Bind the hotkey in your compositor first: Setup → Shortcuts gives the "
                       "lines to copy.");
    // The home's Hotkey value where nothing is bound yet.
    static inline const QString notBoundValue = QStringLiteral("Bind in compositor");
    // The hotkey in a sentence ("Press … for live dictation") while the
    // compositor has bound nothing.
    static inline const QString unboundPhrase =
        QStringLiteral("the hotkey you bind in your compositor");
    // The bound key in a sentence where nothing names it.
    static inline const QString boundShortcutPhrase = QStringLiteral("the shortcut you bound");
    // The bound key standing alone (a pill, a status value) where nothing
    // names it.
    static inline const QString boundShortcutValue = QStringLiteral("Your shortcut");

    // The chord known to start a recording; none where no chord is known.
    std::optional<QString> chord;
    // Whether the hotkey starts a recording at all (false only on the
    // compositor road before anything is bound).
    bool bound = true;

    static HotkeyStartKeys of(HotkeyRoad road, const QString& storedHotkeyDisplay,
                              const QString& desktopTrigger, bool compositorBindingSeen);
    // Over the road the views see; the stored hotkey where there is none.
    static HotkeyStartKeys of(const HotkeyRoadStatus* road, const QString& storedHotkeyDisplay);

    // The keys in a sentence ("Press … anywhere"): the chord, else
    // boundShortcutPhrase; none while nothing is bound.
    std::optional<QString> phrase() const;
    // The keys standing alone: the chord, boundShortcutValue or
    // notBoundValue.
    QString value() const;

    bool operator==(const HotkeyStartKeys&) const = default;
};

} // namespace velmora
