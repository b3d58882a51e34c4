#pragma once

#include "Velmora/App/AppViewServices.h"
#include "Velmora/Services/Desktop/DesktopEnvironment.h"
#include "Velmora/Views/Environment/WorkspaceServices.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AccessibilityContextProvider;
class AccountManager;
class AgentExecutor;
class AppHotkeyRoadStatus;
class AnalyticsManager;
class AppState;
class CommandModeManager;
class ContinuousClock;
class CrashReporter;
class DesktopInputServices;
class InterfaceShortcutStore;
class MeetingLiveCaptureSession;
class ModeManager;
class NotificationManager;
class PermissionsManager;
class PreferencesChangeDetector;
class TextInsertionService;
class UpdateManager;
class UserDefaultsStore;
class WatchFolderManager;
class WhisperModelManager;
class WorkspaceShortcutStore;

// The program's composition root. Builds, once and at start-up, the
// services the shell, its windows and its views work with, in the order
// the launch needs them:
//  1. the settings store and the clock;
//  2. the interface shortcuts and the updater, which the application's
//     commands follow from the start;
//  3. the watcher of the settings the shell re-applies, whose first
//     snapshot comes before the legacy settings are imported, so imported
//     values count as changed at the first notification;
//  4. the import of legacy settings into the shared store;
//  5. the retained recordings and the library, then the services the
//     application state takes (models, keys, diagnostics, the cloud circuit
//     breaker, insertion, running notes, the focused-app reader, the meeting
//     capture, notices, permissions, provider health, modes, the agent and
//     command mode), then the application state over them;
//  6. what the launch starts: crash reporting, analytics, the account
//     session, the permission statuses and the watched folder.
// The managers reached through their shared() accessors stay shared
// objects; this is the one place that decides when each is first made.
// Those no step needs (notices when a test brings its own state, the
// workspace shortcuts, ...) are made when first asked for here. Main thread only; outlives
// everything it hands out.
class ApplicationServices {
public:
    // What tests hand in instead; an empty field takes the program's own.
    struct Environment {
        std::shared_ptr<UserDefaultsStore> defaults;
        ContinuousClock* clock = nullptr;
        // Builds the application state (over the shared managers when empty;
        // step 5 then makes none of them).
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
    };

    ApplicationServices();
    explicit ApplicationServices(Environment environment);
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    const std::shared_ptr<UserDefaultsStore>& defaults() const { return defaults_; }
    ContinuousClock& clock() const { return clock_; }
    InterfaceShortcutStore& interfaceShortcuts() const { return interfaceShortcuts_; }
    UpdateManager& updateManager() const { return updateManager_; }
    PreferencesChangeDetector& preferencesChangeDetector() const {
        return *preferencesChangeDetector_;
    }
    AppState& appState() const { return *appState_; }
    WhisperModelManager& modelManager() const { return *modelManager_; }
    MeetingLiveCaptureSession& meetingCapture() const { return *meetingCapture_; }
    CommandModeManager& commandModeManager() const { return *commandModeManager_; }
    AgentExecutor& agentExecutor() const { return *agentExecutor_; }
    CrashReporter& crashReporter() const { return *crashReporter_; }
    AnalyticsManager& analytics() const { return *analytics_; }
    AccountManager& accountManager() const { return *accountManager_; }
    PermissionsManager& permissions() const { return *permissions_; }
    WatchFolderManager& watchFolder() const { return *watchFolder_; }
    // Made when first asked for.
    ModeManager& modeManager() const;
    NotificationManager& notifications() const;
    WorkspaceShortcutStore& workspaceShortcuts() const;

    const DesktopEnvironment& desktop() const { return desktop_; }
    // How text reaches other applications; null when a test brings its own
    // state.
    DesktopInputServices* desktopInput() const { return desktopInput_.get(); }
    // The hotkey's road as the views see it, for the shell to keep in step;
    // null when a test hands the views a road of its own.
    AppHotkeyRoadStatus* hotkeyRoadStatus() const { return hotkeyRoadStatus_.get(); }
    // The workspaces' services, over the shared shortcut stores.
    WorkspaceServices workspaceServices() const;
    // What the views are built over; each service is reached when a view
    // first asks for it.
    const ViewServices& viewServices() const { return viewServices_; }
    // Whether the views animate less: the handed-in setting, else the
    // desktop's (read when asked).
    bool reduceMotion() const;
    // The handed-in setting, empty when the desktop's is followed.
    const std::function<bool()>& reduceMotionEnabled() const {
        return environment_.reduceMotionEnabled;
    }

private:
    void buildApplicationState();
    void buildDelivery();
    void startLaunchServices();

    const Environment environment_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;
    InterfaceShortcutStore& interfaceShortcuts_;
    UpdateManager& updateManager_;
    const std::unique_ptr<PreferencesChangeDetector> preferencesChangeDetector_;
    // Completed with the delivery's state once that is built.
    DesktopEnvironment desktop_;

    // The program's own delivery, made before the state that uses it.
    std::unique_ptr<DesktopInputServices> desktopInput_;
    std::shared_ptr<AppHotkeyRoadStatus> hotkeyRoadStatus_;
    std::unique_ptr<TextInsertionService> textInsertion_;
    std::unique_ptr<AccessibilityContextProvider> contextProvider_;
    std::unique_ptr<CommandModeManager> ownCommandModeManager_;
    std::unique_ptr<AppState> appState_;
    WhisperModelManager* modelManager_ = nullptr;
    MeetingLiveCaptureSession* meetingCapture_ = nullptr;
    CommandModeManager* commandModeManager_ = nullptr;
    AgentExecutor* agentExecutor_ = nullptr;
    CrashReporter* crashReporter_ = nullptr;
    AnalyticsManager* analytics_ = nullptr;
    AccountManager* accountManager_ = nullptr;
    PermissionsManager* permissions_ = nullptr;
    WatchFolderManager* watchFolder_ = nullptr;
    const AppViewServices viewServices_{*this};
};

} // namespace velmora
