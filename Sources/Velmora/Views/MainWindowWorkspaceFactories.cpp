/*
 * Supplies the functions that make each main-window tab's workspace and picks the right one for a
 * tab. The placeholders fill all five slots first, then the standard set replaces history,
 * meetings and audioSources with real views. Nothing is built until build() calls a slot, so the
 * closures carry what they need: copied services, and raw pointers or references to longer-lived
 * objects such as the application state. The transcripts closure also keeps a sample library
 * between calls, so that library outlasts the views shown over it.
 */
#include "MainWindowWorkspaceFactories.h"

#include "AudioSources/AudioSourcesWorkspaceView.h"
#include "Environment/ViewServices.h"
#include "Environment/WorkspaceServices.h"
#include "FileImportSupport.h"
#include "MainWindowSidebar.h"
#include "Meetings/MeetingsWorkspaceFactory.h"
#include "Settings/SetupWorkspaceView.h"
#include "Transcripts/HistoryView.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingLibrary.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"
#include "WorkspacePlaceholderView.h"

namespace velmora {
namespace {

// Looks up the tab's row in the sidebar, so that a placeholder shows the title and symbol the user
// clicked on.
MainWindowWorkspaceFactories::Factory placeholder(MainWindowTab tab) {
    for (const MainWindowSidebar::Row& row : MainWindowSidebar::rows()) {
        if (row.tab == tab) {
            // The title and symbol are copied into the closure, which therefore does not depend on
            // the row after this function returns.
            return [title = row.title, symbol = row.symbol](const NavigationEnvironment&) {
                return std::make_unique<WorkspacePlaceholderView>(title, symbol);
            };
        }
    }
    // A tab without a sidebar row gets an empty function, which build() turns into a blank widget.
    return {};
}

// The Transcripts workspace of the running application, over the library
// the application state saves its takes to. The staged library and cleanup
// scenes get the sample library, made once and kept in memory.
MainWindowWorkspaceFactories::Factory transcriptsWorkspace(AppState* appState,
                                                           const WorkspaceServices& services) {
    // std::function needs a copyable closure, and a captured unique_ptr would not be one. The
    // shared_ptr around it solves that and lets all copies of the factory use the same sample
    // library.
    auto stagedLibrary = std::make_shared<std::unique_ptr<TranscriptionHistoryManager>>();
    return [appState, stagedLibrary,
            services](const NavigationEnvironment&) -> std::unique_ptr<QWidget> {
        // Without an application state the history comes from the services instead, and the import
        // and retranscription closures below stay unset.
        TranscriptionHistoryManager* manager = appState != nullptr
                                                   ? &appState->historyManager()
                                                   : &services.views.transcriptionHistory();
        // The scene is read on each build, not when the factory is made.
        const std::optional<ScreenshotScene> scene = ScreenshotStagingSupport::currentScene();
        if (ScreenshotStagingSupport::isEnabled() &&
            (scene == ScreenshotScene::cleanup || scene == ScreenshotScene::library)) {
            // Made on the first staged build only. Later entries to the tab find the same library,
            // with whatever was changed in it.
            if (!*stagedLibrary) {
                *stagedLibrary = ScreenshotStagingLibrary::makeHistoryManager(
                    QDateTime::currentDateTimeUtc(), services.views.clock(),
                    services.views.fileOperations());
            }
            // This raw pointer is good only while some copy of the factory lives, as the closure's
            // shared_ptr owns the library. The factories must therefore outlive the views built
            // from them.
            manager = stagedLibrary->get();
        }
        HistoryView::Environment environment{
            .historyManager = *manager,
            .historyShortcutStore = services.historyShortcuts,
            .interfaceShortcutStore = services.interfaceShortcuts,
            .clock = services.views.clock(),
            .hotkeyDisplay =
                [defaults = services.views.defaults(), road = services.desktop.hotkeyRoad] {
                    // Worked out on each call, so a hotkey changed while the view is open shows up
                    // the next time the view asks. With no phrase to show, the unbound wording is
                    // used.
                    return HotkeyStartKeys::of(road.get(),
                                               AppPreferences::hotkeyDisplayString(*defaults))
                        .phrase()
                        .value_or(HotkeyStartKeys::unboundPhrase);
                },
            .reduceMotion = reduceMotion(),
        };
        environment.desktop = services.desktop.actions;
        // The closures below keep the bare appState pointer, so the application state has to
        // outlive the view.
        if (appState != nullptr) {
            environment.importProgress = [appState] {
                return appState->transcriptImportProgress();
            };
            environment.retranscriptionTargets = [appState] {
                return appState->historyRetranscriptionTargetsAsNow();
            };
            environment.importRecording = [appState] {
                FileImportSupport::presentImporter(*appState);
            };
            // Captures the manager chosen above, so a retranscription works on the library on
            // screen, the staged one included, rather than on the application's own.
            environment.retranscribeRecord = [appState,
                                              manager](TranscriptionRecord record,
                                                       HistoryRetranscriptionTarget target) {
                return appState->retranscribeHistoryRecord(std::move(record), std::move(target),
                                                           *manager);
            };
        }
        auto view = std::make_unique<HistoryView>(std::move(environment));
        if (appState != nullptr) {
            // The view is the receiver, so Qt drops the connection when the view is destroyed and
            // a later progress change cannot reach a dead widget.
            QObject::connect(appState, &AppState::transcriptImportProgressChanged, view.get(),
                             &HistoryView::refreshImportProgress);
        }
        return view;
    };
}

} // namespace

// The base that standard() starts from: each slot is set, so a tab whose real view is not assigned
// still shows something titled.
MainWindowWorkspaceFactories MainWindowWorkspaceFactories::placeholders() {
    return {
        .home = placeholder(MainWindowTab::home),
        .meetings = placeholder(MainWindowTab::meetings),
        .history = placeholder(MainWindowTab::history),
        .audioSources = placeholder(MainWindowTab::audioSources),
        .setup = placeholder(MainWindowTab::setup),
    };
}

MainWindowWorkspaceFactories
MainWindowWorkspaceFactories::standard(AppState* appState, const WorkspaceServices& services) {
    // Starting from the placeholders means home and setup keep theirs unless the caller assigns
    // another factory, such as the one from setupWorkspace().
    MainWindowWorkspaceFactories factories = placeholders();
    factories.history = transcriptsWorkspace(appState, services);
    factories.meetings = makeMeetingsWorkspaceFactory(appState, services);
    // The services are captured by copy because the reference may be gone by the time the tab is
    // entered. The environment and preferences are made afresh for each view.
    factories.audioSources = [services](const NavigationEnvironment&) {
        AudioSourcesWorkspaceView::Environment environment =
            AudioSourcesWorkspaceView::Environment::standard(services.desktop, services.permissions,
                                                             services.views.clock(),
                                                             services.views.notificationCenter());
        return std::make_unique<AudioSourcesWorkspaceView>(
            AppPreferences(services.views.defaults()), std::move(environment));
    };
    return factories;
}

MainWindowWorkspaceFactories::Factory
MainWindowWorkspaceFactories::setupWorkspace(SettingsPageEnvironment environment,
                                             SettingsWindowNavigationModel& navigation,
                                             ContinuousClock& clock) {
    return
        [environment = std::move(environment), &navigation, &clock](const NavigationEnvironment&) {
            // The captured environment is const here and handed over without a move, so the same
            // factory can build the page again on the next entry.
            return std::make_unique<SetupWorkspaceView>(environment, navigation, nullptr, clock);
        };
}

// Does not return null: a tab without a factory, an empty factory and a factory that returns null
// all end in a blank widget, so the caller can place the result unchecked.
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
    // Leaves the factory pointer null, which leads to the blank widget below.
    case MainWindowTab::files:
        break;
    }
    std::unique_ptr<QWidget> workspace;
    // Both tests are needed: the pointer is null for files, and calling an empty std::function
    // would throw std::bad_function_call.
    if (factory != nullptr && *factory) {
        workspace = (*factory)(environment);
    }
    return workspace ? std::move(workspace) : std::make_unique<QWidget>();
}

} // namespace velmora
