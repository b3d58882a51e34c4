#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Shortcuts/ShortcutConfiguration.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutAction.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutAction.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QMetaObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace velmora {

class AppHotkeyInteractionCoordinator;
class ContinuousClock;
class UserDefaultsStore;

// The program's global hotkey: owns the chosen HotkeySource and everything
// between its key events and the interaction coordinator.
//
// The installation. setupGlobalHotkey() starts the source with the chords
// the hotkey owns (chordsToWatch); when it cannot start (another client
// holds a chord, no display) it retries after 1, 2, 3, 4 and 5 s (attempts
// at 0, 1, 3, 6, 10 and 15 s), then falls back to observing monitors, which
// see every key but swallow none outside the program's own windows, and
// sends fallbackNotification() once. While installed, a health check every
// 5 s takes lost grabs again. A permission grant (startPermissionRecovery)
// starts a new series. While a chord is captured in the settings the source
// is suspended.
//
// The routing. For every key event it decides at once whether the event
// belongs to the program: Escape cancels a recording, configured chords run
// their shortcut, the recording hotkey drives the interaction planner, and
// a regular key cancels a held modifier-only hotkey. Nothing is routed
// while a chord is captured; while onboarding is shown every configured
// chord is swallowed without effect. The grab handlers (handleGrabbed...)
// run on the source's thread, answer from lock-guarded snapshots and post
// all work to the main thread; the monitor handlers (handleKey...) run on
// the main thread and act at once.
//
// Build, set up, refresh and destroy on the main thread; work posted before
// destruction is dropped.
class HotkeyService {
public:
    // A snapshot of what the key events are routed to: the recording
    // hotkey, the command-mode chord and the lookups of the stored
    // workflow, workspace and mode chords (which read the settings on every
    // call, so a chord saved in the settings counts from the next key
    // press). Rebuilt whenever the settings change; read from the source's
    // thread and the main thread.
    class ShortcutRouting {
    public:
        // (key code, normalised modifiers) -> the bound action, if any.
        template <typename Action>
        using Lookup = std::function<std::optional<Action>(quint16 keyCode, quint64 modifiers)>;

        struct CommandMode {
            bool operator==(const CommandMode&) const = default;
        };
        // What a pressed chord is bound to, tried in this order: command
        // mode, workflow, workspace, mode.
        using Match =
            std::variant<WorkflowShortcutAction, WorkspaceShortcutAction, QUuid, CommandMode>;

        static constexpr quint16 defaultRecordingKeyCode = 49;
        static constexpr quint64 defaultRecordingModifiers = 0x80000;
        static constexpr quint16 defaultCommandModeKeyCode = 8;
        static constexpr quint64 defaultCommandModeModifiers = 0x180000;

        ShortcutRouting(ShortcutConfiguration commandModeConfig,
                        ShortcutConfiguration recordingConfig,
                        Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction,
                        Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction,
                        Lookup<QUuid> matchedModeShortcutID);

        // From the settings: "hotkeyKeyCode" and "hotkeyModifiers" (0,
        // absent or out of range: Space and Option), "commandModeKeyCode"
        // and "commandModeModifiers" (likewise: C and Command+Option), and
        // lookups over "workflowShortcuts", "workspaceShortcuts" and
        // "modeShortcuts".
        static std::shared_ptr<ShortcutRouting>
        make(std::shared_ptr<const UserDefaultsStore> defaults);

        const ShortcutConfiguration& commandModeConfig() const { return commandModeConfig_; }
        const ShortcutConfiguration& recordingConfig() const { return recordingConfig_; }

        bool isOnboardingVisible() const { return isOnboardingVisible_.load(); }
        void setOnboardingVisible(bool visible) { isOnboardingVisible_.store(visible); }

        // Keeps the shift, control, option and command bits of an event's
        // flags.
        static quint64 modifiersFromEventFlags(quint64 flags);

        // The shortcut bound to the chord; a shortcut on the recording
        // hotkey's chord wins over the hotkey.
        std::optional<Match> match(quint16 keyCode, quint64 modifiers) const;
        bool isRecordingHotkey(quint16 keyCode, quint64 modifiers) const;
        // While onboarding is shown, every configured chord is swallowed
        // without effect.
        bool shouldConsumeShortcutWhileOnboarding(quint16 keyCode, quint64 modifiers) const;

    private:
        const ShortcutConfiguration commandModeConfig_;
        const ShortcutConfiguration recordingConfig_;
        const Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction_;
        const Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction_;
        const Lookup<QUuid> matchedModeShortcutID_;
        std::atomic<bool> isOnboardingVisible_{false};
    };

    using Match = ShortcutRouting::Match;
    using CommandMode = ShortcutRouting::CommandMode;

    // The handlers an installation calls on its source's thread; they
    // answer at once.
    struct EventHandlers {
        // True swallows the press.
        std::function<bool(quint16 keyCode, quint64 flags, bool isRepeat)> handleHotkeyDown;
        std::function<bool(quint16 keyCode, quint64 flags)> handleHotkeyUp;
        std::function<void(quint16 keyCode, quint64 flags)> handleFlagsChanged;
        // A key that is not grabbed went down.
        std::function<void(quint16 keyCode, quint64 flags)> handleRegularKeyObserved;
    };

    // One running installation of a source.
    class Installation {
    public:
        virtual ~Installation() = default;
        // Every chord it should hold is held.
        virtual bool isEnabled() const = 0;
        // Takes every grab again.
        virtual void reenable() = 0;
        virtual void setChords(std::vector<GlobalHotkeyChord> chords) = 0;
        // Releases the grabs while a chord is being captured.
        virtual void setSuspended(bool suspended) = 0;
    };

    // An installation started with the handlers and chords; none when it
    // cannot be had now.
    using CreateInstallation = std::function<std::shared_ptr<Installation>(
        EventHandlers handlers, std::vector<GlobalHotkeyChord> chords)>;
    // A source, not yet started; none when there is none to be had.
    using MakeSource = MakeHotkeySource;

    // Handlers of the observing monitors, called on the main thread; a true
    // answer of the local monitor's key handlers swallows the event.
    struct MonitorHandlers {
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyDown;
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyUp;
        std::function<void(const HotkeyKeyEvent&)> handleFlagsChanged;
    };
    // A monitor stays installed while its token lives.
    using MonitorToken = std::shared_ptr<void>;
    using AddMonitor = std::function<MonitorToken(MonitorHandlers handlers)>;

    // The hold on a repeating timer: invalidating runs the handler, the
    // first time only.
    class InvalidatableHandle {
    public:
        explicit InvalidatableHandle(std::function<void()> invalidateHandler)
            : invalidateHandler_(std::move(invalidateHandler)) {}
        bool isInvalidated() const { return isInvalidated_; }
        void invalidate();

    private:
        std::function<void()> invalidateHandler_;
        bool isInvalidated_ = false;
    };
    using MakeRepeatingTimer = std::function<std::shared_ptr<InvalidatableHandle>(
        double intervalSeconds, std::function<void()> action)>;

    // The key code of the recording-hotkey press that was last accepted and
    // whose release has not been seen yet. Any thread.
    class RecordingHotkeyKeyTracker {
    public:
        std::optional<quint16> matchedKeyDownKeyCode() const;
        void track(quint16 keyCode);
        void clear();
        // Clears the tracked key when it is keyCode; whether it was.
        bool releaseIfTracked(quint16 keyCode);

    private:
        mutable std::mutex lock_;
        std::optional<quint16> matchedKeyDownKeyCode_;
    };

    // Installs the hotkey again as soon as keyboard or paste access is
    // granted while nothing is installed; every change of either status is
    // also reported to statusChanged (the tray popover's size follows).
    class PermissionRecovery {
    public:
        // Calls the given function with every new status of one permission
        // (the current one is not reported); answers the subscription.
        using StatusSubscription =
            std::function<QMetaObject::Connection(std::function<void(PermissionStatus)>)>;

        PermissionRecovery(StatusSubscription inputMonitoringStatus,
                           StatusSubscription accessibilityStatus,
                           std::function<void()> statusChanged, std::function<bool()> hasEventTap,
                           std::function<void()> resetEventTapRetryCount,
                           std::function<void()> setupGlobalHotkey,
                           std::function<void(const QString&)> logRecovery);
        ~PermissionRecovery();
        PermissionRecovery(const PermissionRecovery&) = delete;
        PermissionRecovery& operator=(const PermissionRecovery&) = delete;

        void start();
        void stop();

    private:
        void changed(std::optional<PermissionStatus>& last, PermissionStatus status,
                     const QString& reason);

        const StatusSubscription inputMonitoringStatus_;
        const StatusSubscription accessibilityStatus_;
        const std::function<void()> statusChanged_;
        const std::function<bool()> hasEventTap_;
        const std::function<void()> resetEventTapRetryCount_;
        const std::function<void()> setupGlobalHotkey_;
        const std::function<void(const QString&)> logRecovery_;
        std::vector<QMetaObject::Connection> subscriptions_;
        std::optional<PermissionStatus> lastInputMonitoring_;
        std::optional<PermissionStatus> lastAccessibility_;
    };

    // Where the key events come from; an empty field takes the default.
    struct Roads {
        // The key grabs (the root's choice of road); without one nothing is
        // installed.
        CreateInstallation createInstallation;
        // The observing fallback: every key, on the main thread. Default:
        // none.
        AddMonitor addGlobalMonitor;
        // The program's own windows. Default: none.
        AddMonitor addLocalMonitor;
        // Default: repeatingTimer on the service's clock.
        MakeRepeatingTimer makeRepeatingTimer;
        int maxInstallationRetries = defaultMaxInstallationRetries;
    };

    // What the service acts on; main thread unless said otherwise.
    struct Operations {
        // Runs work on the main thread later (default: queued onto the
        // application object). Any thread.
        std::function<void(std::function<void()>)> postToMain;
        // Runs a matched shortcut.
        std::function<void(const Match&)> executeShortcut;
        // Sends the fall-back notification (NotificationManager::sendError).
        std::function<void(const QString&)> sendError;
        // The chords to watch now (default: chordsToWatch over the current
        // snapshot and settings).
        std::function<std::vector<GlobalHotkeyChord>()> currentChords;
        // For the set-up log line.
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> inputMonitoringGranted;
    };

    static constexpr quint16 escapeKeyCode = 53;
    static constexpr int defaultMaxInstallationRetries = 5;
    static constexpr double tapHealthCheckInterval = 5.0;
    static inline const QString tapDisabledWarning =
        QStringLiteral("Global hotkey grabs were lost — taking them again");
    static inline const QString tapReenabledWarning =
        QStringLiteral("Global hotkey grabs taken again after being lost");

    // Sent once when the hotkey falls back to observing keys; names the
    // recording hotkey stored in the service's settings at the time.
    QString fallbackNotification() const;

    // Starts the source makeSource gives with the handlers as its listener;
    // the installation stops it when it goes.
    static CreateInstallation sourceInstallation(MakeSource makeSource);
    // Starts the observing source makeSource gives (every key, no chords),
    // handing every key to the handlers on the main thread unless skipEvent
    // answers true then (the program's own windows are in front, where the
    // local monitor sees the keys); the token stops the source when it goes.
    static AddMonitor observingMonitor(MakeSource makeSource, std::function<bool()> skipEvent = {});
    // A repeating timer on the clock's DelayedMainActorTask.
    static MakeRepeatingTimer repeatingTimer(ContinuousClock& clock);

    // The chords the hotkey owns: the recording hotkey (unless it is a
    // modifier key used alone, which is only observed), the command-mode
    // chord, every stored workflow, workspace and mode chord, and Escape
    // with any modifiers while a recording starts, runs, pauses or
    // processes. Stored chords that do not decode or whose key code is out
    // of range are left out.
    static std::vector<GlobalHotkeyChord> chordsToWatch(const ShortcutRouting& routing,
                                                        const UserDefaultsStore& defaults,
                                                        bool isRecordingOrProcessing);

    // The routing snapshot is built from `defaults`; the coordinators and
    // the clock must outlive the service.
    HotkeyService(Roads roads, Operations operations,
                  std::shared_ptr<const UserDefaultsStore> defaults,
                  AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock);
    ~HotkeyService();
    HotkeyService(const HotkeyService&) = delete;
    HotkeyService& operator=(const HotkeyService&) = delete;

    // The installation.
    void setupGlobalHotkey();
    void resetRetryCount() { installationRetryCount_ = 0; }
    int installationRetryCount() const { return installationRetryCount_; }
    int maxInstallationRetries() const { return roads_.maxInstallationRetries; }
    bool hasInstallation() const;
    // None when nothing is installed.
    std::optional<bool> tapIsEnabled() const;
    void reenableTap();
    bool hasFallbackMonitors() const { return globalMonitor_ || localMonitor_; }
    bool hasTapHealthTimer() const { return tapHealthTimer_ != nullptr; }
    // Follows the two permissions from now on (PermissionRecovery).
    void startPermissionRecovery(PermissionRecovery::StatusSubscription inputMonitoringStatus,
                                 PermissionRecovery::StatusSubscription accessibilityStatus,
                                 std::function<void()> statusChanged);
    // The recording-state subscriber's report: the routing flags and the
    // Escape grab follow it.
    void recordingStateChanged(bool isRecording, bool isRecordingOrProcessing);
    // The settings changed: a new routing snapshot (keeping the onboarding
    // flag, forgetting the held key) and the grabs of its chords.
    void preferencesChanged();
    // The chords changed: the grabs follow.
    void refreshChords();
    // A chord is being captured in the settings (followed by itself through
    // ShortcutCaptureState): the source is suspended until it ends.
    void setCapturing(bool capturing);
    // Termination: source, monitors, timer, pending retry and permission
    // subscriptions go.
    void tearDown();

    // The routing.
    std::shared_ptr<const ShortcutRouting> routing() const;
    const RecordingHotkeyKeyTracker& keyTracker() const { return keyTracker_; }
    void setOnboardingVisible(bool visible);
    bool isRecordingOrProcessing() const { return isRecordingOrProcessingAtomic_.load(); }

    // Source thread. True swallows the event.
    bool handleGrabbedKeyDown(quint16 keyCode, quint64 flags, bool isRepeat);
    bool handleGrabbedKeyUp(quint16 keyCode, quint64 flags);
    void handleGrabbedFlagsChanged(quint16 keyCode, quint64 flags);
    // A key observed (not grabbed) going down: only ends a held
    // modifier-only hotkey.
    void handleObservedRegularKeyDown(quint16 keyCode, quint64 flags);

    // Main thread. True consumes the event (inside the program's windows).
    bool handleKeyDown(const HotkeyKeyEvent& event);
    bool handleKeyUp(const HotkeyKeyEvent& event);
    void handleFlagsChanged(const HotkeyKeyEvent& event);
    bool isHotkeyEvent(const HotkeyKeyEvent& event) const;

private:
    EventHandlers grabHandlers();
    MonitorHandlers monitorHandlers();
    std::shared_ptr<Installation> currentInstallation() const;
    void installed(std::shared_ptr<Installation> installation);
    void startTapHealthCheck();
    void invalidateTapHealthTimer();
    void removeAllEventMonitors();

    void post(std::function<void()> work);
    bool modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const;
    void cancelFromEscape();

    const std::shared_ptr<const UserDefaultsStore> defaults_;
    const Roads roads_;
    const Operations operations_;
    AppHotkeyInteractionCoordinator& interaction_;
    ContinuousClock& clock_;

    // The routing snapshot, swapped whole; readers copy the pointer under
    // the lock and work on their copy.
    mutable std::mutex routingLock_;
    std::shared_ptr<ShortcutRouting> routing_;
    RecordingHotkeyKeyTracker keyTracker_;
    std::atomic<bool> isRecordingAtomic_{false};
    std::atomic<bool> isRecordingOrProcessingAtomic_{false};

    // Guards the installation, which the source's thread never touches.
    mutable std::mutex installationLock_;
    std::shared_ptr<Installation> installation_;
    int installationRetryCount_ = 0;
    DelayedMainActorTask::Handle retryTask_;
    MonitorToken globalMonitor_;
    MonitorToken localMonitor_;
    std::shared_ptr<InvalidatableHandle> tapHealthTimer_;
    std::unique_ptr<PermissionRecovery> permissionRecovery_;
    int captureObserver_ = 0;
    // Posted work and retries run only while this is alive.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
