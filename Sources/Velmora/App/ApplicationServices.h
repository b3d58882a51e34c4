#pragma once

#include "Velmora/App/AppViewServices.h"
#include "Velmora/App/HotkeyRoads.h"
#include "Velmora/Models/AppStateEnvironment.h"
#include "Velmora/Services/Desktop/DesktopEnvironment.h"
#include "Velmora/Views/Environment/WorkspaceServices.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace velmora {

class APIKeyManager;
class AIEnhancementProviderHealth;
class AccessibilityContextProvider;
class AccountManager;
class AgentExecutor;
class AnalyticsCaptureClient;
class AnalyticsManager;
class AnsweringKeychain;
class AppHotkeyRoadStatus;
class AppPreferences;
class AppState;
class AudioFileConverter;
class AutoVocabularyLearner;
class CloudProviderCircuitBreaker;
class CommandModeManager;
class ContinuousClock;
class CrashReporter;
class DesktopInputServices;
class DiagnosticsStore;
class FileOperations;
class HistoryShortcutStore;
class InterfaceShortcutStore;
class LoginItemManager;
class MeetingCaptureStore;
class MeetingLiveCaptureSession;
class MeetingLiveCaptureStopNotifier;
class NotificationCenter;
class ModeManager;
class ModeSaveScheduler;
class ModeShortcutStore;
class NotificationManager;
class OllamaModelManager;
class ParakeetModelManager;
class PermissionsManager;
class PreferencesChangeDetector;
class ProcessExitRescue;
class ProviderHTTPTransport;
class RetainedRecordingStore;
class RunningNotesStore;
class SoundManager;
class SystemSleepWatcher;
class TextInsertionService;
class TranscriptionHistoryManager;
class UpdateManager;
class UserDefaultsStore;
class WatchFolderManager;
class WhisperModelManager;
class WorkflowShortcutStore;
class WorkspaceShortcutStore;

// The program's composition root. Builds, once and at start-up, the
// services the shell, its windows and its views work with, in the order
// the launch needs them:
//  1. the settings store, the clock and the preferences over the store,
//     then the audio converter, the file operations, the program's notice
//     board and its last words (the rescue its abrupt exits run);
//  2. the interface shortcuts and the updater, which the application's
//     commands follow from the start;
//  3. the watcher of the settings the shell re-applies, whose first
//     snapshot comes before the legacy settings are imported, so imported
//     values count as changed at the first notification;
//  4. the import of legacy settings into the shared store;
//  5. the retained recordings, the library, the meetings and the
//     providers' transport, then the services the application state takes
//     (models, the keyring, asked at once whether it answers, the keys,
//     diagnostics, the cloud circuit breaker, insertion,
//     running notes, the focused-app reader, the meeting capture, notices,
//     permissions, provider health, modes, the agent and command mode, the
//     sounds and the sleep watcher), then the application state over them,
//     and the global hotkey's roads with the choice among them;
//  6. what the launch starts: crash reporting, analytics, the account
//     session and the watched folder;
//  7. what the shell and the views reach later: the login item, the
//     shortcut stores of modes, workflows, workspaces and the history, the
//     mode saves, the local model server's models and the vocabulary
//     learner.
// Each service is built once, here, and owned here; the shared() accessor
// of its class hands out this instance (installed as it is built, removed
// when this root goes). None is costly enough to wait for its first use
// (the whole root builds in about 21 ms, most of it the application state,
// the permissions and the library, which the launch needs); libsndfile,
// which an idle program should not load, is loaded by its readers and
// writers at the first sound file. Main thread only; outlives everything it
// hands out.
class ApplicationServices {
public:
    // What tests hand in instead; an empty field takes the program's own.
    struct Environment {
        std::shared_ptr<UserDefaultsStore> defaults;
        ContinuousClock* clock = nullptr;
        // Builds the application state (over the root's own services when
        // empty; step 5 then builds neither the delivery nor the state).
        std::function<std::unique_ptr<AppState>()> makeAppState;
        WhisperModelManager* modelManager = nullptr;
        // The account service whose session is restored at launch.
        AccountManager* accountManager = nullptr;
        MeetingLiveCaptureSession* meetingCapture = nullptr;
        WatchFolderManager* watchFolder = nullptr;
        UpdateManager* updateManager = nullptr;
        // This session's desktop when absent.
        std::optional<DesktopEnvironment> desktop;
        // The desktop's reduced-motion setting when empty.
        std::function<bool()> reduceMotionEnabled;
        // Imports legacy settings into the shared store (the real
        // application does; tests start from their own file).
        bool configureSharedDefaults = true;
        // Where the global hotkey may come from: this session's (its kind,
        // its session bus and portal frontend, $DISPLAY) when absent.
        std::optional<HotkeyRoads::Environment> hotkeyRoads;
    };

    ApplicationServices();
    explicit ApplicationServices(Environment environment);
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    const std::shared_ptr<UserDefaultsStore>& defaults() const { return defaults_; }
    ContinuousClock& clock() const { return clock_; }
    const AppPreferences& preferences() const { return *preferences_; }
    InterfaceShortcutStore& interfaceShortcuts() const { return *interfaceShortcuts_; }
    UpdateManager& updateManager() const { return *updateManager_; }
    PreferencesChangeDetector& preferencesChangeDetector() const {
        return *preferencesChangeDetector_;
    }
    AppState& appState() const { return *appState_; }
    WhisperModelManager& modelManager() const { return *modelManager_; }
    MeetingLiveCaptureSession& meetingCapture() const { return *meetingCapture_; }
    CommandModeManager& commandModeManager() const { return *commandModeManager_; }
    MeetingLiveCaptureStopNotifier& meetingStopNotifier() const { return *meetingStopNotifier_; }
    SoundManager& sounds() const { return *sounds_; }
    SystemSleepWatcher& sleepWatcher() const { return *sleepWatcher_; }
    AgentExecutor& agentExecutor() const { return *agentExecutor_; }
    CrashReporter& crashReporter() const { return *crashReporter_; }
    AnalyticsManager& analytics() const { return *analytics_; }
    AccountManager& accountManager() const { return *accountManager_; }
    PermissionsManager& permissions() const { return *permissions_; }
    WatchFolderManager& watchFolder() const { return *watchFolder_; }
    ModeManager& modeManager() const { return *modes_; }
    NotificationManager& notifications() const { return *notifications_; }
    const std::shared_ptr<FileOperations>& fileOperations() const { return fileOperations_; }
    // The in-process notice board: audio hardware changes, for instance.
    NotificationCenter& notificationCenter() const { return *notificationCenter_; }
    // What an exit that runs no destructors still does (the recording
    // take's file is completed); the display-loss road runs it.
    ProcessExitRescue& exitRescue() const { return *exitRescue_; }
    WorkspaceShortcutStore& workspaceShortcuts() const { return *workspaceShortcuts_; }
    HistoryShortcutStore& historyShortcuts() const { return *historyShortcuts_; }
    WorkflowShortcutStore& workflowShortcuts() const { return *workflowShortcuts_; }
    ModeShortcutStore& modeShortcuts() const { return *modeShortcuts_; }
    ModeSaveScheduler& modeSaves() const { return *modeSaves_; }
    LoginItemManager& loginItems() const { return *loginItems_; }
    RunningNotesStore& runningNotes() const { return *runningNotes_; }
    TranscriptionHistoryManager& transcriptionHistory() const { return *history_; }
    const std::shared_ptr<RetainedRecordingStore>& retainedRecordings() const {
        return retainedRecordings_;
    }
    MeetingCaptureStore& meetingStore() const { return *meetingStore_; }
    DiagnosticsStore& diagnostics() const { return *diagnostics_; }
    APIKeyManager& apiKeys() const { return *apiKeys_; }
    ProviderHTTPTransport& providerTransport() const { return *transport_; }
    AIEnhancementProviderHealth& providerHealth() const { return *enhancementHealth_; }
    OllamaModelManager& ollamaModels() const { return *ollamaModels_; }
    // Built when first asked for.
    ParakeetModelManager& parakeetModels() const;
    AutoVocabularyLearner& vocabularyLearner() const { return *vocabularyLearner_; }

    // The application state's services as this root built them, for a
    // state a test or a benchmark builds itself.
    AppStateEnvironment stateServices() const;

    const DesktopEnvironment& desktop() const { return desktop_; }
    // How text reaches other applications; null when a test brings its own
    // state.
    DesktopInputServices* desktopInput() const { return desktopInput_.get(); }
    // The hotkey's road as the views see it, for the shell to keep in step;
    // null when a test hands the views a road of its own.
    AppHotkeyRoadStatus* hotkeyRoadStatus() const { return hotkeyRoadStatus_.get(); }
    // The global hotkey's roads and the choice among them, which the shell
    // sets the hotkey up on.
    HotkeyRoads& hotkeyRoads() const { return *hotkeyRoads_; }
    // The workspaces' services, over the shared shortcut stores.
    WorkspaceServices workspaceServices() const;
    // What the views are built over: the services above.
    const ViewServices& viewServices() const { return viewServices_; }
    // Whether the views animate less: the handed-in setting, else the
    // desktop's (read when asked).
    bool reduceMotion() const;
    // The handed-in setting, empty when the desktop's is followed.
    const std::function<bool()>& reduceMotionEnabled() const {
        return environment_.reduceMotionEnabled;
    }

private:
    template <typename Service>
    void install(Service& instance);
    void buildFoundation();
    void buildApplicationState();
    void buildStateServices();
    void buildDelivery();
    void buildDeliveryForHandedInState();
    void startLaunchServices();
    void buildLaterServices();
    void buildHotkeyRoads();
    // This session's kind, session bus and portal frontend.
    HotkeyRoads::Environment sessionHotkeyRoads() const;
    // The microphone capture's environment over the desktop's sound server.
    AudioCaptureManager::Environment microphoneCapture() const;

    const Environment environment_;
    // What each shared() accessor hands out, uninstalled (last first) before
    // the services below go.
    std::vector<std::shared_ptr<void>> installations_;

    // 1.
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const std::unique_ptr<ContinuousClock> ownClock_;
    ContinuousClock& clock_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<const AudioFileConverter> audioFileConverter_;
    std::shared_ptr<FileOperations> fileOperations_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<ProcessExitRescue> exitRescue_;
    // 2.
    std::unique_ptr<InterfaceShortcutStore> interfaceShortcuts_;
    std::unique_ptr<UpdateManager> ownUpdateManager_;
    UpdateManager* updateManager_ = nullptr;
    // 3.
    std::unique_ptr<PreferencesChangeDetector> preferencesChangeDetector_;
    // Completed with the delivery's state once that is built.
    DesktopEnvironment desktop_;

    // 5.
    std::shared_ptr<RetainedRecordingStore> retainedRecordings_;
    std::unique_ptr<TranscriptionHistoryManager> history_;
    std::unique_ptr<MeetingCaptureStore> meetingStore_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<ProviderHTTPTransport> transport_;
    std::unique_ptr<WhisperModelManager> ownModelManager_;
    WhisperModelManager* modelManager_ = nullptr;
    std::unique_ptr<ParakeetModelManager> parakeetModels_;
    // The keyring every secret store and the delivery go through.
    std::unique_ptr<AnsweringKeychain> keychain_;
    std::unique_ptr<APIKeyManager> apiKeys_;
    std::unique_ptr<DiagnosticsStore> diagnostics_;
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker_;
    // The program's own delivery, made before the state that uses it.
    std::unique_ptr<DesktopInputServices> desktopInput_;
    std::shared_ptr<AppHotkeyRoadStatus> hotkeyRoadStatus_;
    std::unique_ptr<HotkeyRoads> hotkeyRoads_;
    std::unique_ptr<TextInsertionService> textInsertion_;
    std::unique_ptr<AccessibilityContextProvider> contextProvider_;
    std::unique_ptr<RunningNotesStore> runningNotes_;
    std::unique_ptr<MeetingLiveCaptureStopNotifier> meetingStopNotifier_;
    std::unique_ptr<MeetingLiveCaptureSession> ownMeetingCapture_;
    MeetingLiveCaptureSession* meetingCapture_ = nullptr;
    std::unique_ptr<NotificationManager> notifications_;
    std::unique_ptr<PermissionsManager> permissions_;
    std::unique_ptr<AIEnhancementProviderHealth> enhancementHealth_;
    std::unique_ptr<ModeManager> modes_;
    std::unique_ptr<AgentExecutor> agentExecutor_;
    std::unique_ptr<CommandModeManager> commandModeManager_;
    std::unique_ptr<SoundManager> sounds_;
    std::unique_ptr<SystemSleepWatcher> sleepWatcher_;
    std::unique_ptr<AppState> appState_;
    // 6.
    std::unique_ptr<CrashReporter> crashReporter_;
    std::unique_ptr<AnalyticsCaptureClient> analyticsClient_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<AccountManager> ownAccountManager_;
    AccountManager* accountManager_ = nullptr;
    std::unique_ptr<WatchFolderManager> ownWatchFolder_;
    WatchFolderManager* watchFolder_ = nullptr;
    // 7.
    std::unique_ptr<LoginItemManager> loginItems_;
    std::unique_ptr<ModeShortcutStore> modeShortcuts_;
    std::unique_ptr<WorkflowShortcutStore> workflowShortcuts_;
    std::unique_ptr<WorkspaceShortcutStore> workspaceShortcuts_;
    std::unique_ptr<HistoryShortcutStore> historyShortcuts_;
    std::unique_ptr<ModeSaveScheduler> modeSaves_;
    std::unique_ptr<OllamaModelManager> ollamaModels_;
    std::unique_ptr<AutoVocabularyLearner> vocabularyLearner_;
    const AppViewServices viewServices_{*this};
};

} // namespace velmora
