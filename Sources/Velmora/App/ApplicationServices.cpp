#include "ApplicationServices.h"

#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/App/DesktopInputServices.h"
#include "Velmora/App/WindowPlatformChoice.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/DesktopSession.h"
#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalRoad.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/PreferencesChangeDetector.h"
#include "VelmoraCore/Preferences/SharedDefaultsBootstrap.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsManager.h"
#include "VelmoraCore/System/Diagnostics/CrashReporter.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCore/Updates/UpdateManager.h"

namespace velmora {
namespace {

template <typename T>
T& orShared(T* given) {
    return given != nullptr ? *given : T::shared();
}

} // namespace

ApplicationServices::ApplicationServices() : ApplicationServices(Environment{}) {}

ApplicationServices::ApplicationServices(Environment environment)
    : environment_(std::move(environment))
    , defaults_(environment_.defaults ? environment_.defaults : UserDefaultsStore::standard())
    , clock_(orShared(environment_.clock))
    , interfaceShortcuts_(InterfaceShortcutStore::shared())
    , updateManager_(orShared(environment_.updateManager))
    , preferencesChangeDetector_(std::make_unique<PreferencesChangeDetector>(
          PreferencesChangeDetector::applicationWatchedKeys(), defaults_))
    , desktop_(environment_.desktop.value_or(DesktopEnvironment::standard())) {
    if (environment_.configureSharedDefaults) {
        SharedDefaultsBootstrap::configure(*defaults_);
    }
    buildApplicationState();
    if (!desktop_.hotkeyRoad) {
        // The session's first guess until the shell has chosen the road.
        hotkeyRoadStatus_ = std::make_shared<AppHotkeyRoadStatus>(
            DesktopSession::isWayland() ? HotkeyRoad::compositorKeyBinding : HotkeyRoad::x11KeyGrab,
            desktopInput_ ? desktopInput_->pasteboard() : Pasteboard::general(),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        desktop_.hotkeyRoad = hotkeyRoadStatus_;
    }
    startLaunchServices();
}

ApplicationServices::~ApplicationServices() = default;

void ApplicationServices::buildApplicationState() {
    if (environment_.makeAppState) {
        appState_ = environment_.makeAppState();
        modelManager_ = &orShared(environment_.modelManager);
        meetingCapture_ = &orShared(environment_.meetingCapture);
        commandModeManager_ = &CommandModeManager::shared();
        agentExecutor_ = &AgentExecutor::shared();
        return;
    }
    std::shared_ptr<RetainedRecordingStore> retainedRecordings = RetainedRecordingStore::shared();
    TranscriptionHistoryManager& history = TranscriptionHistoryManager::shared();
    buildDelivery();
    // The state's own services, in the order it takes them.
    modelManager_ = &orShared(environment_.modelManager);
    AppState::Environment state{
        .modelManager = modelManager_,
        .parakeetModelManager = &ParakeetModelManager::shared(),
        .apiKeyManager = &APIKeyManager::shared(),
        .diagnosticsStore = &DiagnosticsStore::shared(),
        .clock = &clock_,
        .circuitBreaker = CloudProviderCircuitBreaker::shared(),
        .providerTransport = &ProviderHTTPTransport::shared(),
        .fasterWhisperBatchTranscriber =
            std::shared_ptr(FasterWhisperBatchTranscriber::makeForThisProcess()),
        .textInsertionService = textInsertion_.get(),
        .runningNotesStore = &RunningNotesStore::shared(),
        .accessibilityContextProvider = contextProvider_.get(),
        .meetingCaptureSession = &orShared(environment_.meetingCapture),
        .notificationManager = &NotificationManager::shared(),
        .permissionsManager = &PermissionsManager::shared(),
        .accessibilityTrusted = [input = desktopInput_.get()] { return input->canType(); },
        .enhancementProviderHealth = &AIEnhancementProviderHealth::shared(),
        .modeManager = &ModeManager::shared(),
        .commandModeManager = ownCommandModeManager_.get(),
        .agentExecutor = &AgentExecutor::shared(),
    };
    meetingCapture_ = state.meetingCaptureSession;
    commandModeManager_ = state.commandModeManager;
    agentExecutor_ = state.agentExecutor;
    appState_ = std::make_unique<AppState>(AppPreferences(defaults_), std::move(retainedRecordings),
                                           history, std::move(state));
}

void ApplicationServices::buildDelivery() {
    DesktopInputServices::Environment input{
        .waylandSession = WindowPlatformChoice::isWaylandSession(),
        .clock = &clock_,
        .keychain = std::nullopt,
        .fallbackPasteboard = std::make_shared<QtClipboardPasteboard>(),
    };
    desktopInput_ = std::make_unique<DesktopInputServices>(std::move(input));
    if (RemoteDesktopPortalRoad* portal = desktopInput_->remoteDesktopRoad()) {
        // Said once, before the desktop's own dialog asks.
        QObject::connect(portal, &RemoteDesktopPortalRoad::desktopWillAsk, portal,
                         [] { NotificationManager::shared().sendDesktopWillAskToType(); });
    }
    desktop_.pasteIntoOtherApps = [input = desktopInput_.get()] {
        return input->pasteStatus();
    };
    desktop_.allowAskingToTypeAgain = [input = desktopInput_.get()] {
        if (RemoteDesktopPortalRoad* portal = input->remoteDesktopRoad()) {
            portal->allowAskingAgain();
        }
    };
    // Everything that writes the clipboard for the user goes the same way.
    Pasteboard::setGeneral(desktopInput_->pasteboard());
    textInsertion_ = std::make_unique<TextInsertionService>(
        TextInsertionService::operationsFor(desktopInput_->pasteboard(),
                                            desktopInput_->keystrokeRoads()),
        clock_, defaults_);
    // Where the user works: the X11 window in front, else on Wayland the
    // native window the compositor names.
    contextProvider_ = std::make_unique<AccessibilityContextProvider>(
        std::make_shared<LiveAccessibilityContextSource>(
            std::make_shared<LinuxAccessibilityContextSystem>(
                QString(),
                [input = desktopInput_.get()] { return input->activeWaylandWindow(); })));
    ownCommandModeManager_ = std::make_unique<CommandModeManager>(
        *textInsertion_, *contextProvider_, CommandModeManager::ReplaceSelectionOverride{},
        AppPreferences(defaults_), clock_);
}

void ApplicationServices::startLaunchServices() {
    crashReporter_ = &CrashReporter::shared();
    analytics_ = &AnalyticsManager::shared();
    accountManager_ = &orShared(environment_.accountManager);
    permissions_ = &PermissionsManager::shared();
    watchFolder_ = &orShared(environment_.watchFolder);
}

ModeManager& ApplicationServices::modeManager() const {
    return ModeManager::shared();
}

NotificationManager& ApplicationServices::notifications() const {
    return NotificationManager::shared();
}

WorkspaceShortcutStore& ApplicationServices::workspaceShortcuts() const {
    return WorkspaceShortcutStore::shared();
}

WorkspaceServices ApplicationServices::workspaceServices() const {
    return WorkspaceServices{
        .meetingCapture = *meetingCapture_,
        .permissions = *permissions_,
        .historyShortcuts = HistoryShortcutStore::shared(),
        .interfaceShortcuts = interfaceShortcuts_,
        .workflowShortcuts = WorkflowShortcutStore::shared(),
        .views = viewServices_,
        .desktop = desktop_,
    };
}

bool ApplicationServices::reduceMotion() const {
    return environment_.reduceMotionEnabled ? environment_.reduceMotionEnabled()
                                            : ReduceMotion::shared();
}

} // namespace velmora
