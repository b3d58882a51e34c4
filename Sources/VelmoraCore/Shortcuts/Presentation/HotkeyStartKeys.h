#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"

#include <QString>

#include <optional>

namespace velmora {

// The keys the home and the first-run flow tell the user to press to start
// a recording, the way this desktop allows: on X11 the stored hotkey; on the
// portal the desktop's own words for its binding when it gave them (else
// the stored hotkey the desktop was asked to bind); on the compositor road
// the stored hotkey once the compositor's binding has been seen to run, and
// none before, since nothing starts a recording until the user binds it.
struct HotkeyStartKeys {
    // Said instead of "Press …" where the compositor must bind the hotkey
    // first.
    static inline const QString bindInCompositorFirst =
        QStringLiteral("Bind the hotkey in your compositor first: Setup → Shortcuts gives the "
                       "lines to copy.");

    // The home's Hotkey value where nothing is bound yet.
    static inline const QString notBoundValue = QStringLiteral("Bind in compositor");

    static std::optional<QString> keys(HotkeyRoad road, const QString& storedHotkeyDisplay,
                                       const QString& desktopTrigger, bool compositorBindingSeen);
};

} // namespace velmora
