#include "MainWindowWorkspaceFactories.h"

#include "AudioSources/AudioSourcesWorkspaceView.h"
#include "MainWindowSidebar.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Preferences/UserDefaultsStore.h"
#include "WorkspacePlaceholderView.h"

namespace velmora {
namespace {

MainWindowWorkspaceFactories::Factory placeholder(MainWindowTab tab) {
    for (const MainWindowSidebar::Row& row : MainWindowSidebar::rows()) {
        if (row.tab == tab) {
            return [title = row.title, symbol = row.symbol](const NavigationEnvironment&) {
                return std::make_unique<WorkspacePlaceholderView>(title, symbol);
            };
        }
    }
    return {};
}

} // namespace

MainWindowWorkspaceFactories MainWindowWorkspaceFactories::placeholders() {
    return {
        .home = placeholder(MainWindowTab::home),
        .meetings = placeholder(MainWindowTab::meetings),
        .history = placeholder(MainWindowTab::history),
        .audioSources = placeholder(MainWindowTab::audioSources),
        .setup = placeholder(MainWindowTab::setup),
    };
}

MainWindowWorkspaceFactories MainWindowWorkspaceFactories::standard() {
    MainWindowWorkspaceFactories factories = placeholders();
    factories.audioSources = [](const NavigationEnvironment&) {
        return std::make_unique<AudioSourcesWorkspaceView>(
            AppPreferences(UserDefaultsStore::standard()));
    };
    return factories;
}

std::unique_ptr<QWidget>
MainWindowWorkspaceFactories::build(MainWindowTab tab,
                                    const NavigationEnvironment& environment) const {
    const Factory* factory = nullptr;
    switch (tab) {
    case MainWindowTab::home:
        factory = &home;
        break;
    case MainWindowTab::meetings:
        factory = &meetings;
        break;
    case MainWindowTab::history:
        factory = &history;
        break;
    case MainWindowTab::audioSources:
        factory = &audioSources;
        break;
    case MainWindowTab::setup:
        factory = &setup;
        break;
    case MainWindowTab::files:
        break;
    }
    std::unique_ptr<QWidget> workspace;
    if (factory != nullptr && *factory) {
        workspace = (*factory)(environment);
    }
    return workspace ? std::move(workspace) : std::make_unique<QWidget>();
}

} // namespace velmora
