/*
 * Builds the closure that makes a new meetings view at each call. A call first picks the meeting
 * store and history, either the shared ones of the services or those of a staged library, then
 * fills one environment with them and with callbacks, and last connects change signals to the
 * finished view. The callbacks run later than the call that made them, so they reach the
 * application state through a guarded pointer and test it again each time. The staged library is
 * made at most once and carried from one call to the next.
 */
#include "MeetingsWorkspaceFactory.h"

#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Environment/WorkspaceServices.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingMeetings.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"

#include <QPointer>

namespace velmora {

std::function<std::unique_ptr<QWidget>(const NavigationEnvironment&)>
makeMeetingsWorkspaceFactory(AppState* appState, const WorkspaceServices& services) {
    // The optional sits behind a shared pointer because the closure is const when called yet must
    // still fill it, and because copies of a std::function copy their captures. All copies of the
    // factory therefore see the same staged library.
    auto staged = std::make_shared<std::optional<ScreenshotStagingMeetings::Library>>();
    // QPointer turns null when the AppState is destroyed, so closures that outlive it find null
    // instead of a dangling pointer.
    const QPointer<AppState> state(appState);
    return [state, staged, services](const NavigationEnvironment&) -> std::unique_ptr<QWidget> {
        MeetingCaptureStore* meetingStore = nullptr;
        TranscriptionHistoryManager* historyManager = nullptr;
        const bool isStaged = ScreenshotStagingSupport::isEnabled() &&
                              ScreenshotStagingSupport::currentScene() == ScreenshotScene::meeting;
        if (isStaged) {
            // Filled at the first staged call only; a later visit finds the same stores, with
            // whatever was changed in them. The view is handed plain access to these stores, and
            // the shared pointer in the factory is what keeps them alive, so a staged view must
            // not outlive the last copy of the factory.
            if (!*staged) {
                *staged = ScreenshotStagingMeetings::makeLibrary(QDateTime::currentDateTimeUtc(),
                                                                 services.views.clock(),
                                                                 services.views.fileOperations());
            }
            meetingStore = (*staged)->meetingStore.get();
            historyManager = (*staged)->historyManager.get();
        } else {
            meetingStore = &services.views.meetingStore();
            historyManager = &services.views.transcriptionHistory();
        }
        // Staging switches just the two stores; the capture session, shortcuts, clock, permissions
        // and preferences come from the services either way.
        MeetingsView::Environment environment{
            .meetingStore = *meetingStore,
            .liveCaptureSession = services.meetingCapture,
            .historyManager = *historyManager,
            .workflowShortcutStore = services.workflowShortcuts,
            .clock = services.views.clock(),
            .permissions = services.permissions,
            .preferences = AppPreferences(services.views.defaults()),
        };
        // The one readiness evaluation the home and the tray read, with the
        // same inputs; without the application state nothing can transcribe.
        environment.engineReadiness = [state, services, install = AppInstallContext::current()] {
            if (!state) {
                return DictationEngineReadiness::evaluate({});
            }
            const WorkspaceReadiness readiness = AppWorkspaceReadiness::evaluate({
                .appState = *state,
                .modelManager = services.views.whisperModels(),
                .permissions = services.permissions,
                .history = services.views.transcriptionHistory(),
                .installContext = install,
            });
            // The workspace evaluation may carry no engine part; the view then gets the result for
            // default inputs, the same one as without an application state.
            return readiness.engine.value_or(DictationEngineReadiness::evaluate({}));
        };
        environment.detail.clock = &services.views.clock();
        environment.detail.desktop = services.desktop.actions;
        environment.detail.fileOperations = services.views.fileOperations();
        environment.assetStoreOptions.fileOperations = services.views.fileOperations();
        // In a staged view, or without an application state, both import callbacks stay at their
        // defaults.
        if (state && !isStaged) {
            environment.importRun.makeCoordinator =
                [state, meetingStore, historyManager,
                 services]() -> std::unique_ptr<MeetingImportCoordinator> {
                // The state was there when the view was built but may be gone when an import
                // starts, so it is tested again before it is used; null tells the caller that
                // there is no coordinator.
                if (!state) {
                    return nullptr;
                }
                const AppPreferences preferences(services.views.defaults());
                const CloudProviderConsent consent(preferences);
                // One client serves both the summarization and the extraction pipeline of this
                // coordinator; the next coordinator gets a new one.
                const auto languageModel = std::make_shared<const MeetingLanguageModelClient>(
                    services.views.providerTransport(), preferences.defaultsPointer());
                return std::make_unique<MeetingImportCoordinator>(
                    *meetingStore, *historyManager,
                    MeetingAssetStore(preferences, services.views.fileOperations()),
                    state->makeAudioFileTranscriptionCoordinator(),
                    MeetingSummarizationPipeline(languageModel, consent),
                    MeetingEntityExtractionPipeline(consent, languageModel),
                    MeetingImportCoordinator::Clock{}, services.views.fileOperations());
            };
            // Read afresh at each call, so a language or model changed between two calls is picked
            // up. If the state has gone, language, backend and model name keep their defaults, and
            // the processing options are still read from the stored defaults.
            environment.importRun.settings = [state, defaults = services.views.defaults()] {
                MeetingImportRun::Settings settings;
                if (state) {
                    settings.language = TranscriptionLanguageResolver::resolvedLanguage(
                        state->preferences().selectedLanguage());
                    settings.backendDisplayName =
                        state->currentFileTranscriptionBackendDisplayName();
                    settings.modelName = state->currentFileTranscriptionModelName();
                }
                settings.processingOptions = TextProcessingOptions::fromUserDefaults(*defaults);
                return settings;
            };
        }
        auto view = std::make_unique<MeetingsView>(std::move(environment));
        MeetingsView* const shown = view.get();
        // Holding the raw pointer is sound because the view is also the context object of the
        // connections below: Qt drops them when it is destroyed, so this never runs on a dead
        // view.
        const auto engineChanged = [shown] {
            shown->engineReadinessChanged();
        };
        WhisperModelManager& models = services.views.whisperModels();
        // The braced list needs one common type, so a signal with other parameters cannot join it
        // and needs a connect call of its own.
        for (const auto changed : {&WhisperModelManager::downloadedModelsChanged,
                                   &WhisperModelManager::activeModelIdChanged,
                                   &WhisperModelManager::damagedModelIdsChanged,
                                   &WhisperModelManager::downloadProgressChanged}) {
            QObject::connect(&models, changed, shown, engineChanged);
        }
        if (state) {
            QObject::connect(state.data(), &AppState::selectedBackendChanged, shown, engineChanged);
        }
        // The emptiness test must come first, since constFirst() requires a non-empty list.
        if (isStaged && !(*staged)->meetingStore->meetings().isEmpty()) {
            view->selectMeeting((*staged)->meetingStore->meetings().constFirst().id);
        }
        return view;
    };
}

} // namespace velmora
