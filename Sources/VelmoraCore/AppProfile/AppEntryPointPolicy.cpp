/*
 * Works out from the two icon preferences, and from whether a tray exists, how the app stays
 * reachable and which texts tell the user so. The visibility rules look at the preferences alone;
 * only readyStepMessage takes the actual tray into account.
 */
#include "AppEntryPointPolicy.h"

namespace velmora {

// False for just one of the four combinations, tray on and taskbar off. With both off it is true,
// which is what settingsFootnote explains to the user.
bool AppEntryPointPolicy::keepsDockIconVisibleWhenBackgrounded() const {
    return !(showMenuBarIconPreference && !showDockIconPreference);
}

bool AppEntryPointPolicy::shouldUseRegularActivationPolicy(bool mainWindowVisible) const {
    return mainWindowVisible || keepsDockIconVisibleWhenBackgrounded();
}

std::optional<QString> AppEntryPointPolicy::settingsFootnote() const {
    if (showMenuBarIconPreference || showDockIconPreference) {
        return std::nullopt;
    }
    return QStringLiteral("Dantrel will stay in the taskbar while the tray icon is hidden so "
                          "the app never disappears.");
}

QString AppEntryPointPolicy::readyStepMessage(bool inputMonitoringGranted,
                                              const std::optional<QString>& hotkeyDisplayString,
                                              bool systemTrayAvailable) const {
    // The preference alone is not enough: the tray may be mentioned only if the desktop really
    // shows one.
    const bool inTray = showMenuBarIconPreference && systemTrayAvailable;
    if (inputMonitoringGranted) {
        // Three outcomes: a usable tray, a tray wanted but not shown by the desktop, and a tray
        // icon switched off, where systemTrayAvailable no longer matters.
        const QString availability =
            inTray ? QStringLiteral("Dantrel also stays available from the tray.")
            : showMenuBarIconPreference
                ? QStringLiteral("Dantrel stays available from the taskbar: this desktop shows "
                                 "no tray.")
                : QStringLiteral(
                      "Dantrel stays available from the taskbar when the tray icon is hidden.");
        // Must be tested before the string is dereferenced below.
        if (!hotkeyDisplayString) {
            return QStringLiteral("Bind the hotkey in your compositor to start recording from "
                                  "anywhere: Setup \u2192 Shortcuts gives the lines to copy.\n") +
                   availability;
        }
        return QStringLiteral("Press ") + *hotkeyDisplayString +
               QStringLiteral(" anywhere to start recording.\n") + availability;
    }
    // Without input monitoring the hotkey is not mentioned as usable, even if hotkeyDisplayString
    // holds one.
    const QString startHint =
        inTray ? QStringLiteral("Start recording from the tray or main window.")
               : QStringLiteral("Start recording from the taskbar or main window.");
    return startHint +
           QStringLiteral(
               "\nAdd keyboard access later when you want the global hotkey everywhere.");
}

} // namespace velmora
