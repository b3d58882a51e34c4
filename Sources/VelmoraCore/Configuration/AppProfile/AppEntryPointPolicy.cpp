/*
 * Derives dock visibility, the activation policy and onboarding texts from the two icon
 * preferences. The central rule is that hiding both icons does not take effect in full: the dock
 * icon then stays, so the app can still be reached.
 */
#include "AppEntryPointPolicy.h"

namespace velmora {

bool AppEntryPointPolicy::keepsDockIconVisibleWhenBackgrounded() const {
    // False in one of four cases: menu bar icon on and dock icon off. With both off the result is
    // true, overriding the dock preference.
    return !(showMenuBarIconPreference && !showDockIconPreference);
}

bool AppEntryPointPolicy::shouldUseRegularActivationPolicy(bool mainWindowVisible) const {
    return mainWindowVisible || keepsDockIconVisibleWhenBackgrounded();
}

std::optional<QString> AppEntryPointPolicy::settingsFootnote() const {
    // The note appears only with both preferences off, the case where the dock preference is
    // overridden.
    if (showMenuBarIconPreference || showDockIconPreference) {
        return std::nullopt;
    }
    return QStringLiteral("Dantrel will stay in the taskbar while the menu bar icon is hidden so "
                          "the app never disappears.");
}

QString AppEntryPointPolicy::readyStepMessage(bool inputMonitoringGranted,
                                              const QString& hotkeyDisplayString) const {
    if (inputMonitoringGranted) {
        const QString availability =
            showMenuBarIconPreference
                ? QStringLiteral("Dantrel also stays available from the menu bar.")
                : QStringLiteral(
                      "Dantrel stays available from the taskbar when the menu bar icon is hidden.");
        return QStringLiteral("Press ") + hotkeyDisplayString +
               QStringLiteral(" anywhere to start recording.\n") + availability;
    }
    const QString startHint =
        showMenuBarIconPreference
            ? QStringLiteral("Start recording from the menu bar or main window.")
            : QStringLiteral("Start recording from the taskbar or main window.");
    return startHint +
           QStringLiteral(
               "\nAdd Input Monitoring later when you want the global hotkey everywhere.");
}

} // namespace velmora
