#pragma once

#include "Environment/NavigationEnvironment.h"
#include "VelmoraCore/Configuration/Navigation/MainWindowTab.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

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

    // Audio Devices over the standard preferences; titled placeholders for
    // Dictation, Meetings, Transcripts and Setup.
    static MainWindowWorkspaceFactories standard();
    // A titled placeholder for every tab (for tests and previews).
    static MainWindowWorkspaceFactories placeholders();

    // The workspace of `tab`: an empty widget for files, which no selection
    // holds, and for a tab whose factory is empty.
    std::unique_ptr<QWidget> build(MainWindowTab tab,
                                   const NavigationEnvironment& environment) const;
};

} // namespace velmora
