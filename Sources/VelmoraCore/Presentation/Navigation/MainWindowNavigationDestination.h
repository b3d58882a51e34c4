#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <optional>
#include <variant>

namespace velmora {

// Where the main window goes for a tab: one of its workspaces, or a settings
// tab inside the setup workspace.
class MainWindowNavigationDestination {
public:
    static MainWindowNavigationDestination workspace(MainWindowTab tab) {
        return MainWindowNavigationDestination(tab);
    }
    static MainWindowNavigationDestination setup(SettingsWindowTab tab) {
        return MainWindowNavigationDestination(tab);
    }

    // The workspace, for a workspace destination.
    std::optional<MainWindowTab> workspaceTab() const;
    // The settings tab, for a setup destination.
    std::optional<SettingsWindowTab> setupTab() const;

    bool operator==(const MainWindowNavigationDestination&) const = default;

private:
    explicit MainWindowNavigationDestination(std::variant<MainWindowTab, SettingsWindowTab> target)
        : target_(target) {}

    std::variant<MainWindowTab, SettingsWindowTab> target_;
};

// The workspace of the tab's sidebar entry (history for files); setup opens
// the voiceSetup settings tab.
MainWindowNavigationDestination iaNavigationDestination(MainWindowTab tab);

} // namespace velmora
