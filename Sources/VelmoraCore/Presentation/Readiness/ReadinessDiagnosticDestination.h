#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <optional>

namespace velmora {

// Where the action of a readiness row leads.
class ReadinessDiagnosticDestination {
public:
    enum class Kind {
        // A settings tab.
        settings,
        // A main-window workspace.
        main,
        // Ask for, or open the system settings of, a permission.
        microphonePermission,
        accessibilityPermission,
        inputMonitoringPermission,
        // Measure the storage use again.
        refreshStorage,
        // Let the next dictation ask the desktop again to type into other
        // apps, after the user refused.
        askDesktopAgain,
    };

    static ReadinessDiagnosticDestination settings(SettingsWindowTab tab) {
        return {Kind::settings, tab, std::nullopt};
    }
    static ReadinessDiagnosticDestination main(MainWindowTab tab) {
        return {Kind::main, std::nullopt, tab};
    }
    static ReadinessDiagnosticDestination microphonePermission() {
        return {Kind::microphonePermission, std::nullopt, std::nullopt};
    }
    static ReadinessDiagnosticDestination accessibilityPermission() {
        return {Kind::accessibilityPermission, std::nullopt, std::nullopt};
    }
    static ReadinessDiagnosticDestination inputMonitoringPermission() {
        return {Kind::inputMonitoringPermission, std::nullopt, std::nullopt};
    }
    static ReadinessDiagnosticDestination refreshStorage() {
        return {Kind::refreshStorage, std::nullopt, std::nullopt};
    }
    static ReadinessDiagnosticDestination askDesktopAgain() {
        return {Kind::askDesktopAgain, std::nullopt, std::nullopt};
    }

    Kind kind() const { return kind_; }
    // The tab of a settings destination.
    std::optional<SettingsWindowTab> settingsTab() const { return settingsTab_; }
    // The workspace of a main destination.
    std::optional<MainWindowTab> mainWindowTab() const { return mainWindowTab_; }

    bool operator==(const ReadinessDiagnosticDestination&) const = default;

private:
    ReadinessDiagnosticDestination(Kind kind, std::optional<SettingsWindowTab> settingsTab,
                                   std::optional<MainWindowTab> mainWindowTab)
        : kind_(kind), settingsTab_(settingsTab), mainWindowTab_(mainWindowTab) {}

    Kind kind_;
    std::optional<SettingsWindowTab> settingsTab_;
    std::optional<MainWindowTab> mainWindowTab_;
};

} // namespace velmora
