#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <optional>

namespace velmora {

class MainWindowNavigationModel;
class SettingsWindowNavigationModel;

// How the main window's workspace and the Setup workspace's page move
// together, whoever asks: the sidebar, the workspace keyboard commands or a
// workspace through its navigation environment.
class MainWindowRouting {
public:
    MainWindowRouting(MainWindowNavigationModel& navigation,
                      SettingsWindowNavigationModel& setupNavigation)
        : navigation_(navigation), setupNavigation_(setupNavigation) {}

    // The tab the sidebar highlights: history stands for files.
    MainWindowTab sidebarSelection() const;
    // A sidebar choice: none (a cleared selection) keeps the current tab;
    // otherwise as navigateToMainTab.
    void select(std::optional<MainWindowTab> tab) const;
    // files opens history; setup opens on its primary page (voiceSetup, no
    // section); any other tab opens as it is.
    void navigateToMainTab(MainWindowTab tab) const;
    // Shows the settings page in the workspace that holds it: the audio page
    // opens Audio Devices (the Setup page still becomes audio), every other
    // page opens Setup on it.
    void showSettingsTab(SettingsWindowTab tab) const;
    // As showSettingsTab, scrolled to one of the page's sections.
    void showSettingsSection(SettingsWindowTab tab, SettingsWindowSectionTarget section) const;
    // Dictation Settings at a Whisper model's row.
    void showModelRow(const QString& modelId) const;

private:
    MainWindowNavigationModel& navigation_;
    SettingsWindowNavigationModel& setupNavigation_;
};

} // namespace velmora
