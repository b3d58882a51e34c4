/*
 * Reads a destination back as either a workspace or a settings tab, and maps main window tabs to
 * destinations. The variant holds exactly one of the two, so one accessor answers and the other
 * returns none.
 */
#include "MainWindowNavigationDestination.h"

namespace velmora {

std::optional<MainWindowTab> MainWindowNavigationDestination::workspaceTab() const {
    if (const MainWindowTab* tab = std::get_if<MainWindowTab>(&target_)) {
        return *tab;
    }
    return std::nullopt;
}

std::optional<SettingsWindowTab> MainWindowNavigationDestination::setupTab() const {
    if (const SettingsWindowTab* tab = std::get_if<SettingsWindowTab>(&target_)) {
        return *tab;
    }
    return std::nullopt;
}

// For example, files leads to the history workspace, while setup leads to the voiceSetup settings
// tab.
MainWindowNavigationDestination iaNavigationDestination(MainWindowTab tab) {
    if (isSettings(tab)) {
        return MainWindowNavigationDestination::setup(SettingsWindowTab::voiceSetup);
    }
    return MainWindowNavigationDestination::workspace(sidebarSelectionTab(tab));
}

} // namespace velmora
