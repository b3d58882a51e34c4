#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySourceCapabilities.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace velmora {

// What the Shortcuts page and Diagnostics say about the road the global
// hotkey takes: its title, what it allows, which choices it cannot honour
// (a modifier on its own, Hold to talk) and why, how Escape cancels, and on
// the compositor road the lines to copy into the compositor's
// configuration for the stored recording hotkey.
struct HotkeyRoadGuide {
    // The lines for one desktop's configuration, each ready to copy.
    struct BindingLines {
        QString desktop;
        QStringList lines;

        bool operator==(const BindingLines&) const = default;
    };

    static inline const QString holdToTalkRefusal =
        QStringLiteral("Only a tap reaches Dantrel on this desktop (its custom shortcut runs once "
                       "per press), so Hold to talk can't be used.");
    static inline const QString portalCancelNote =
        QStringLiteral("Escape cancels a recording only while one runs, where the desktop allows "
                       "it; otherwise use Cancel on the recording pill or in the tray menu.");
    static inline const QString kdeLegacyX11Note = QStringLiteral(
        "On KDE Plasma, the system settings' \"Legacy X11 App Support: Only Meta, Control, Alt "
        "and Shift keys\" lets Dantrel see a modifier on its own.");

    HotkeyRoad road = HotkeyRoad::x11KeyGrab;
    // "X11 key grab", "Desktop shortcut (portal)", "Compositor key binding".
    QString title;
    // One sentence on what the road allows.
    QString allows;
    // The desktop owns the binding: the page shows the desktop's trigger
    // and "Change shortcut" instead of the chord recorder.
    bool desktopOwnsBinding = false;
    // A modifier on its own can be the hotkey; else why not.
    bool offersModifierAlone = true;
    QString modifierAloneRefusal;
    // Hold to talk can work; else why not.
    bool offersHoldToTalk = true;
    QString holdToTalkReason;
    // How Escape cancels on this road; empty where it works as everywhere.
    QString cancelNote;
    // The compositor road's lines for sway, Hyprland and GNOME.
    std::vector<BindingLines> bindings;

    bool operator==(const HotkeyRoadGuide&) const = default;

    // The guide for `road` with its source's capabilities and the stored
    // recording hotkey (key code, modifier flags); `onlyTapsArrive` when the
    // desktop runs a command once per press (GNOME's custom shortcuts).
    static HotkeyRoadGuide make(HotkeyRoad road, HotkeySourceCapabilities capabilities,
                                qint64 keyCode, qint64 modifiers, bool onlyTapsArrive);

    // The compositor configuration lines for the recording hotkey.
    static std::vector<BindingLines> compositorBindings(qint64 keyCode, qint64 modifiers);
};

} // namespace velmora
