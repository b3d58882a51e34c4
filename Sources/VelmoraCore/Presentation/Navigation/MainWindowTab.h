#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The workspaces of the main window. Stored under "lastSelectedTab" by its
// raw value.
enum class MainWindowTab {
    home,
    meetings,
    history,
    // Shown as history in the sidebar.
    files,
    audioSources,
    setup,
};

inline constexpr std::array allMainWindowTabs{
    MainWindowTab::home,  MainWindowTab::meetings,     MainWindowTab::history,
    MainWindowTab::files, MainWindowTab::audioSources, MainWindowTab::setup,
};

// The sidebar's groups, in the order the sidebar lists them. files is in
// none of them.
inline constexpr std::array mainWindowWorkspaceTabs{
    MainWindowTab::home,
    MainWindowTab::audioSources,
    MainWindowTab::history,
    MainWindowTab::meetings,
};
inline constexpr std::array mainWindowSetupTabs{MainWindowTab::setup};
inline constexpr std::array mainWindowSidebarTabs{
    MainWindowTab::home,     MainWindowTab::audioSources, MainWindowTab::history,
    MainWindowTab::meetings, MainWindowTab::setup,
};

QString toRawValue(MainWindowTab tab);
// Exact, case-sensitive match of a raw value.
std::optional<MainWindowTab> mainWindowTabFromRawValue(const QString& rawValue);
// A current raw value, or one of the settings pages older versions showed as
// main-window tabs ("general", "advanced", "about", ...), which all open
// setup now; none for any other text.
std::optional<MainWindowTab> migratedMainWindowTab(const QString& rawValue);

// The sidebar entry that stands for the tab: history for files, the tab
// itself otherwise.
MainWindowTab sidebarSelectionTab(MainWindowTab tab);
// True for setup only.
bool isSettings(MainWindowTab tab);

} // namespace velmora
