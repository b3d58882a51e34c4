#pragma once

#include "Environment/NavigationEnvironment.h"
#include "Settings/SettingsPageEnvironment.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class AppState;
class SettingsWindowNavigationModel;
struct WorkspaceServices;

// Builds the workspace of each main-window tab, anew each time the tab is
// entered. Every factory gets the navigation closures of the window it
// builds for.
struct MainWindowWorkspaceFactories {
    using Factory = std::function<std::unique_ptr<QWidget>(const NavigationEnvironment&)>;

    Factory home;
    Factory meetings;
    Factory history;
    Factory audioSources;
    Factory setup;

    // Audio Devices over the standard preferences; Transcripts and Meetings
    // over the library of `services` and `appState` (a staged screenshot run
    // shows its sample library instead); titled placeholders for Dictation
    // and Setup.
    static MainWindowWorkspaceFactories standard(AppState* appState,
                                                 const WorkspaceServices& services);
    // A titled placeholder for every tab (for tests and previews).
    static MainWindowWorkspaceFactories placeholders();
    // The Setup workspace: the settings pages over `environment`, following
    // `navigation`, its scrolling timed by `clock` (both outlive the
    // factory).
    static Factory setupWorkspace(SettingsPageEnvironment environment,
                                  SettingsWindowNavigationModel& navigation,
                                  ContinuousClock& clock);

    // The workspace of `tab`: an empty widget for files, which no selection
    // holds, and for a tab whose factory is empty.
    std::unique_ptr<QWidget> build(MainWindowTab tab,
                                   const NavigationEnvironment& environment) const;
};

} // namespace velmora
