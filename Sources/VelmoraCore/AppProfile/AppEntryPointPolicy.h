#pragma once

#include <QString>

#include <optional>

namespace velmora {

// How the application shows itself: the tray icon and the taskbar entry, and
// the rules that keep it reachable when one of them is switched off.
struct AppEntryPointPolicy {
    bool showMenuBarIconPreference = true;
    bool showDockIconPreference = false;

    bool operator==(const AppEntryPointPolicy&) const = default;

    // Reads the "showMenuBarIcon" and "showDockIcon" settings through the
    // store's showMenuBarIcon() and showDockIcon() accessors.
    template <typename Preferences>
    static AppEntryPointPolicy fromPreferences(const Preferences& preferences) {
        return {preferences.showMenuBarIcon(), preferences.showDockIcon()};
    }

    // True unless the tray icon is shown and the taskbar entry is not: with
    // the tray icon hidden the taskbar entry is the way back to the app.
    bool keepsDockIconVisibleWhenBackgrounded() const;
    bool shouldUseRegularActivationPolicy(bool mainWindowVisible) const;
    // Present only when both entry points are switched off.
    std::optional<QString> settingsFootnote() const;
    // No hotkey display where the compositor must bind the hotkey first.
    // The tray is named only where the desktop shows one (a GNOME without
    // the AppIndicator extension has none): else the taskbar, which keeps
    // the app's entry then.
    QString readyStepMessage(bool inputMonitoringGranted,
                             const std::optional<QString>& hotkeyDisplayString,
                             bool systemTrayAvailable = true) const;
};

} // namespace velmora
