#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySourceCapabilities.h"
#include "VelmoraCore/Presentation/Readiness/HotkeyReach.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Support/DesktopKind.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace velmora {

// What the Shortcuts page and Diagnostics say about the road the global
// hotkey takes: its title, what it allows, why it is in use where it is not
// the session's own, where the user's desktop keeps the binding, which
// choices it cannot honour (a modifier on its own, Hold to talk) and why,
// how a dictation is cancelled, and on the compositor road the lines to copy
// into the compositor's configuration for the stored recording hotkey.
struct HotkeyRoadGuide {
    // The desktops whose ways of binding a key the guide knows.
    using Desktop = DesktopKind;

    // The lines for one desktop's configuration, each ready to copy.
    struct BindingLines {
        QString desktop;
        QStringList lines;

        bool operator==(const BindingLines&) const = default;
    };

    static inline const QString holdToTalkRefusal =
        QStringLiteral("Only a tap reaches Dantrel on this desktop (its custom shortcut runs once "
                       "per press), so Hold to talk can't be used.");
    static inline const QString portalCancelNote = QStringLiteral(
        "Dantrel registers a \"Cancel dictation\" shortcut once, with no key of its own: "
        "choose one in your desktop's shortcut settings. Cancel on the recording pill always "
        "works.");
    static inline const QString noSessionBusNote = QStringLiteral(
        "The desktop's shortcuts need a session bus, and Dantrel found none, so the hotkey "
        "comes through a key binding of your desktop's or compositor's: bind a key to the "
        "command below.");
    static inline const QString portalDeclinedNote = QStringLiteral(
        "Your desktop's shortcut service did not bind Dantrel's hotkey, so the hotkey comes "
        "through a key binding of your desktop's or compositor's: bind a key to the command "
        "below. Dantrel asks the service again when it starts anew.");
    static inline const QString kdePortalNote = QStringLiteral(
        "On KDE Plasma, Dantrel's shortcuts are listed on the Shortcuts page of Plasma's "
        "settings; change the key there.");
    static inline const QString gnomePortalNote = QStringLiteral(
        "GNOME asks in a dialog before it binds Dantrel's shortcuts the first time.");
    // Hyprland binds the shortcut with this id in hyprland.conf.
    static QString hyprlandPortalNoteFor(const QString& recordingShortcutId);
    // How a KDE Plasma or GNOME user has the desktop run a command; the
    // notes finish it with what to run.
    static inline const QString kdeCustomShortcutAdvice = QStringLiteral(
        "On KDE Plasma, add a custom shortcut on the Shortcuts page of Plasma's settings (Add "
        "New, Command or Script) that runs ");
    static inline const QString gnomeCustomShortcutAdvice = QStringLiteral(
        "On GNOME, add a custom shortcut in Settings, Keyboard, Keyboard Shortcuts that runs ");
    static inline const QString kdeCompositorNote =
        kdeCustomShortcutAdvice + QStringLiteral("the command below.");
    static inline const QString gnomeCompositorNote =
        gnomeCustomShortcutAdvice + QStringLiteral("the command below.");
    // Where nothing is known to run the command (the compositor's road on
    // KDE Plasma or GNOME before the first command came).
    static inline const QString unboundNote =
        QStringLiteral("Nothing on this desktop runs dantrel --hotkey yet, so the hotkey does "
                       "not reach Dantrel.");
    // Where the binding lives in the compositor's configuration, which
    // Dantrel cannot read, before its first command came.
    static inline const QString unobservedNote =
        QStringLiteral("The hotkey reaches Dantrel once your compositor runs dantrel --hotkey for "
                       "it; Settings, Shortcuts shows the lines to add.");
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
    // How a dictation is cancelled on this road; empty where Escape works as
    // everywhere.
    QString cancelNote;
    // Why this road is in use where the session would take another; empty
    // otherwise.
    QString reasonNote;
    // Where the user's desktop keeps the binding on this road; empty where
    // the guide knows no more than the lines below.
    QString desktopNote;
    // The compositor road's lines for sway, Hyprland, GNOME and KDE.
    std::vector<BindingLines> bindings;
    // Whether the hotkey is known to reach Dantrel, and where it is not what
    // to do on this desktop (unboundNote and the desktop's advice, or
    // unobservedNote); empty where it reaches.
    HotkeyReach reach = HotkeyReach::delivers;
    QString reachNote;

    bool operator==(const HotkeyRoadGuide&) const = default;

    // The guide for `road` with its source's capabilities and the stored
    // recording hotkey (key code, modifier flags); `onlyTapsArrive` when the
    // desktop runs a command once per press (GNOME's and KDE's custom
    // shortcuts); `reason` why the road is not the session's own; `desktop`
    // the user's; `compositorBindingSeen` when the compositor's binding ran
    // `dantrel --hotkey` in this session.
    static HotkeyRoadGuide make(HotkeyRoad road, HotkeySourceCapabilities capabilities,
                                qint64 keyCode, qint64 modifiers, bool onlyTapsArrive,
                                HotkeyRoadStatus::Reason reason = HotkeyRoadStatus::Reason::none,
                                Desktop desktop = Desktop::other,
                                bool compositorBindingSeen = false);
    // Whether the hotkey is known to reach Dantrel: on the compositor's road
    // only once its binding ran; before that nothing runs the command on
    // KDE Plasma and GNOME unless the user added a custom shortcut, and
    // elsewhere the compositor's configuration says, which Dantrel cannot
    // read.
    static HotkeyReach reachOf(HotkeyRoad road, Desktop desktop, bool compositorBindingSeen);
    // reachOf() for what the status says now.
    static HotkeyReach reachOf(const HotkeyRoadStatus& status);
    // The desktop named first in $XDG_CURRENT_DESKTOP (colon-separated)
    // that the guide knows.
    static Desktop desktopFrom(const QString& currentDesktop);

    // The compositor configuration lines for the recording hotkey.
    static std::vector<BindingLines> compositorBindings(qint64 keyCode, qint64 modifiers);
};

} // namespace velmora
