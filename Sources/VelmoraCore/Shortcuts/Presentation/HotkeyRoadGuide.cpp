/*
 * Builds the texts and configuration lines that explain how the global hotkey arrives. make()
 * first works out whether the hotkey is known to arrive, then picks the notes from the road, the
 * desktop and the reason, and last turns the source's capabilities into offers or refusals. The
 * helpers return an empty string where there is nothing to say. All of it is computed from the
 * arguments, with no state kept between calls, so a guide must be made again when the road, the
 * desktop or the hotkey changes.
 */
#include "HotkeyRoadGuide.h"

#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <array>

namespace velmora {
namespace {

// A modifier's words in each configuration.
struct ModifierWords {
    qint64 storedBit;
    const char* sway;
    const char* hyprland;
};

// The order here is the order of the words in the generated lines: control and shift with d give
// Ctrl+Shift+d for sway and CTRL SHIFT, d for Hyprland.
constexpr std::array modifierWords{
    ModifierWords{KeyCodes::controlFlag, "Ctrl", "CTRL"},
    ModifierWords{KeyCodes::optionFlag, "Mod1", "ALT"},
    ModifierWords{KeyCodes::shiftFlag, "Shift", "SHIFT"},
    ModifierWords{KeyCodes::commandFlag, "Mod4", "SUPER"},
};

const QString pressCommand = QStringLiteral("dantrel --hotkey press");
const QString releaseCommand = QStringLiteral("dantrel --hotkey release");
const QString tapCommand = QStringLiteral("dantrel --hotkey tap");

QString allowsOn(HotkeyRoad road) {
    switch (road) {
    case HotkeyRoad::x11KeyGrab:
        return QStringLiteral("Dantrel takes the hotkey on the X display: it works whichever "
                              "window is in front, and a modifier on its own can be the hotkey.");
    case HotkeyRoad::desktopShortcutPortal:
        return QStringLiteral("The desktop binds the hotkey for Dantrel and keeps your choice; "
                              "press and release both arrive, so every behaviour works.");
    case HotkeyRoad::compositorKeyBinding:
        break;
    }
    return QStringLiteral("Your compositor runs dantrel --hotkey when you press the keys: add "
                          "the lines for your desktop to its configuration.");
}

QString reasonNoteFor(HotkeyRoadStatus::Reason reason) {
    switch (reason) {
    case HotkeyRoadStatus::Reason::noSessionBus:
        return HotkeyRoadGuide::noSessionBusNote;
    case HotkeyRoadStatus::Reason::portalDeclined:
        return HotkeyRoadGuide::portalDeclinedNote;
    case HotkeyRoadStatus::Reason::none:
        break;
    }
    return {};
}

QString desktopNoteFor(HotkeyRoad road, HotkeyRoadGuide::Desktop desktop, qint64 keyCode,
                       qint64 modifiers) {
    using Desktop = HotkeyRoadGuide::Desktop;
    if (road == HotkeyRoad::desktopShortcutPortal) {
        switch (desktop) {
        case Desktop::kde:
            return HotkeyRoadGuide::kdePortalNote;
        case Desktop::gnome:
            return HotkeyRoadGuide::gnomePortalNote;
        case Desktop::hyprland:
            // The id is worked out from the stored hotkey by way of its portal trigger, so the
            // note has to be built per hotkey, unlike the fixed notes around it.
            return HotkeyRoadGuide::hyprlandPortalNoteFor(
                AppStoreHotkeyCoordinator::recordingShortcutIdOf(
                    AppStoreHotkeyTranslation::portalBindingOf(
                        GlobalHotkeyChord{quint16(keyCode), quint64(modifiers), false})
                        .trigger));
        case Desktop::sway:
        case Desktop::other:
            break;
        }
        return {};
    }
    if (road == HotkeyRoad::compositorKeyBinding) {
        if (desktop == Desktop::kde) {
            return HotkeyRoadGuide::kdeCompositorNote;
        }
        if (desktop == Desktop::gnome) {
            return HotkeyRoadGuide::gnomeCompositorNote;
        }
    }
    // The X11 road has no desktop note, and on the compositor road sway, Hyprland and unknown
    // desktops rely on the binding lines alone.
    return {};
}

QString reachNoteFor(HotkeyReach reach, HotkeyRoadGuide::Desktop desktop) {
    switch (reach) {
    case HotkeyReach::delivers:
        return {};
    case HotkeyReach::unobserved:
        return HotkeyRoadGuide::unobservedNote;
    case HotkeyReach::unbound:
        break;
    }
    // reachOf() gives unbound only for KDE Plasma and GNOME, so a desktop that is not KDE is GNOME
    // here. Another desktop reported as unbound would wrongly get the GNOME advice.
    const QString& advice = desktop == HotkeyRoadGuide::Desktop::kde
                                ? HotkeyRoadGuide::kdeCustomShortcutAdvice
                                : HotkeyRoadGuide::gnomeCustomShortcutAdvice;
    // The advice already ends in a space, so the command follows it directly.
    return HotkeyRoadGuide::unboundNote + u' ' + advice + tapCommand + u'.';
}

} // namespace

std::vector<HotkeyRoadGuide::BindingLines> HotkeyRoadGuide::compositorBindings(qint64 keyCode,
                                                                               qint64 modifiers) {
    // A key code without a keysym name falls back to d, so the lines are still complete but show
    // an example key.
    const QString key = KeyCodes::keysymName(keyCode).value_or(QStringLiteral("d"));
    const bool modifierAlone =
        AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(keyCode);
    QStringList sway;
    QStringList hyprland;
    for (const ModifierWords& words : modifierWords) {
        // When the hotkey is itself a modifier, the mask is ignored; otherwise its own bit could
        // put the same modifier in the chord twice.
        if (!modifierAlone && (modifiers & words.storedBit) != 0) {
            sway.push_back(QString::fromLatin1(words.sway));
            hyprland.push_back(QString::fromLatin1(words.hyprland));
        }
    }
    sway.push_back(key);
    const QString swayChord = sway.join(u'+');
    // Hyprland separates modifiers from the key with a comma, which stays when there are none: a
    // bare d gives ", d", while the sway chord is just d.
    const QString hyprlandChord = hyprland.join(u' ') + QStringLiteral(", ") + key;
    // sway and Hyprland get a press line and a release line, which Hold to talk needs. --no-repeat
    // keeps a held key from running the press command again and again. The GNOME and KDE shortcuts
    // run once per press, so they get the single tap command.
    return {
        {QStringLiteral("sway"),
         {QStringLiteral("bindsym --no-repeat %1 exec %2").arg(swayChord, pressCommand),
          QStringLiteral("bindsym --release %1 exec %2").arg(swayChord, releaseCommand)}},
        {QStringLiteral("Hyprland"),
         {QStringLiteral("bind = %1, exec, %2").arg(hyprlandChord, pressCommand),
          QStringLiteral("bindr = %1, exec, %2").arg(hyprlandChord, releaseCommand)}},
        {QStringLiteral("GNOME (custom shortcut)"), {tapCommand}},
        {QStringLiteral("KDE Plasma (custom shortcut)"), {tapCommand}},
    };
}

QString HotkeyRoadGuide::hyprlandPortalNoteFor(const QString& recordingShortcutId) {
    return QStringLiteral("Hyprland binds the shortcut in hyprland.conf, for example: bind = "
                          "SUPER, D, global, com.dantrel.Dantrel:%1")
        .arg(recordingShortcutId);
}

HotkeyRoadGuide::Desktop HotkeyRoadGuide::desktopFrom(const QString& currentDesktop) {
    return desktopKindFrom(currentDesktop);
}

HotkeyReach HotkeyRoadGuide::reachOf(HotkeyRoad road, Desktop desktop, bool compositorBindingSeen) {
    // A binding that has run once settles the matter on every desktop: GNOME on the compositor
    // road goes from unbound to delivers. The other roads count as delivering without such proof.
    if (road != HotkeyRoad::compositorKeyBinding || compositorBindingSeen) {
        return HotkeyReach::delivers;
    }
    return desktop == Desktop::kde || desktop == Desktop::gnome ? HotkeyReach::unbound
                                                                : HotkeyReach::unobserved;
}

HotkeyReach HotkeyRoadGuide::reachOf(const HotkeyRoadStatus& status) {
    return reachOf(status.road(), desktopFrom(status.currentDesktop()),
                   status.compositorBindingSeen());
}

HotkeyRoadGuide HotkeyRoadGuide::make(HotkeyRoad road, HotkeySourceCapabilities capabilities,
                                      qint64 keyCode, qint64 modifiers, bool onlyTapsArrive,
                                      HotkeyRoadStatus::Reason reason, Desktop desktop,
                                      bool compositorBindingSeen) {
    HotkeyRoadGuide guide;
    guide.reach = reachOf(road, desktop, compositorBindingSeen);
    guide.reachNote = reachNoteFor(guide.reach, desktop);
    guide.reasonNote = reasonNoteFor(reason);
    guide.desktopNote = desktopNoteFor(road, desktop, keyCode, modifiers);
    guide.road = road;
    guide.title = velmora::title(road);
    guide.allows = allowsOn(road);
    guide.desktopOwnsBinding = road == HotkeyRoad::desktopShortcutPortal;
    guide.offersModifierAlone = capabilities.seesModifierAlone;
    if (!guide.offersModifierAlone) {
        guide.modifierAloneRefusal = AppStoreHotkeyTranslation::modifierAloneRefusal;
    }
    // Both conditions are needed: a source may be able to report releases while the desktop's
    // shortcut only ever sends taps, and then a hold would have no end.
    guide.offersHoldToTalk = capabilities.reportsRelease && !onlyTapsArrive;
    if (!guide.offersHoldToTalk) {
        guide.holdToTalkReason = holdToTalkRefusal;
    }
    if (road == HotkeyRoad::desktopShortcutPortal) {
        guide.cancelNote = portalCancelNote;
    }
    // On the other roads the list stays empty, though the key code and modifiers still count there
    // for the Hyprland portal note.
    if (road == HotkeyRoad::compositorKeyBinding) {
        guide.bindings = compositorBindings(keyCode, modifiers);
    }
    return guide;
}

} // namespace velmora
