#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventTapCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinatorStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppPermissionRecoveryCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingHotkeyKeyTracker.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AppHotkeyInteractionCoordinator;
class ContinuousClock;
class UserDefaultsStore;

// The program's global hotkey, put together from its coordinators: the key
// grabs (AppHotkeyEventTapCoordinator), the fallback monitors and the
// grabs' health check (AppHotkeyMonitorCoordinator), the re-installation
// on a permission grant (AppPermissionRecoveryCoordinator), the routing
// snapshot (AppHotkeyShortcutRoutingCoordinatorStore) and the held
// recording key (AppRecordingHotkeyKeyTracker).
//
// The installation. setupGlobalHotkey() installs the grabs of the chords
// the hotkey owns (chordsToWatch); when they cannot be had (another client
// holds a chord, no display) it retries after 1, 2, 3, 4 and 5 s (attempts
// at 0, 1, 3, 6, 10 and 15 s), then falls back to the monitors and sends
// HotkeyCompatibilityModeCopy::fallbackNotification once. While installed,
// the health check takes lost grabs again every 5 s. While a chord is
// captured in the settings the grabs are suspended.
//
// The routing. For every key event it decides at once whether the event
// belongs to the program: Escape cancels a recording, configured chords run
// their shortcut, the recording hotkey drives the interaction planner, and
// a regular key cancels a held modifier-only hotkey. Nothing is routed
// while a chord is captured; while onboarding is shown every configured
// chord is swallowed without effect. The grab handlers (handleCG...) run on
// the source's thread, answer from lock-guarded snapshots and post all work
// to the main thread; the monitor handlers (handleHotkey..., handleFlags-
// Changed) run on the main thread and act at once.
//
// Build, set up, refresh and destroy on the main thread; work posted before
// destruction is dropped.
class HotkeyService {
public:
    // Where the key events come from; an empty field takes the default.
    struct Roads {
        // The key grabs (the root's choice of road); without one nothing is
        // installed.
        AppHotkeyEventTapCoordinator::CreateInstallation createInstallation;
        // The observing fallback: every key, on the main thread. Default:
        // none.
        AppHotkeyMonitorCoordinator::AddMonitor addGlobalMonitor;
        // The program's own windows. Default: none.
        AppHotkeyMonitorCoordinator::AddMonitor addLocalMonitor;
        // Default: repeatingTimer on the service's clock.
        AppHotkeyMonitorCoordinator::MakeRepeatingTimer makeRepeatingTimer;
        int maxInstallationRetries = AppHotkeyEventTapCoordinator::defaultMaxInstallationRetries;
    };

    // What the service acts on; main thread unless said otherwise.
    struct Operations {
        // Runs work on the main thread later (default: queued onto the
        // application object). Any thread.
        std::function<void(std::function<void()>)> postToMain;
        // Runs a matched shortcut.
        std::function<void(const AppHotkeyShortcutRoutingCoordinator::Match&)> executeShortcut;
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

    // The chords the hotkey owns: the recording hotkey (unless it is a
    // modifier key used alone, which is only observed), the command-mode
    // chord, every stored workflow, workspace and mode chord, and Escape
    // with any modifiers while a recording starts, runs, pauses or
    // processes. Stored chords that do not decode or whose key code is out
    // of range are left out.
    static std::vector<GlobalHotkeyChord>
    chordsToWatch(const AppHotkeyShortcutRoutingCoordinator& routing,
                  const UserDefaultsStore& defaults, bool isRecordingOrProcessing);

    // The routing snapshot is built from `defaults`; the coordinators and
    // the clock must outlive the service.
    HotkeyService(Roads roads, Operations operations,
                  std::shared_ptr<const UserDefaultsStore> defaults,
                  AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock);
    ~HotkeyService();
    HotkeyService(const HotkeyService&) = delete;
    HotkeyService& operator=(const HotkeyService&) = delete;

    AppHotkeyEventTapCoordinator& hotkeyEventTapCoordinator() { return hotkeyEventTapCoordinator_; }
    const AppHotkeyEventTapCoordinator& hotkeyEventTapCoordinator() const {
        return hotkeyEventTapCoordinator_;
    }
    const AppHotkeyMonitorCoordinator& hotkeyMonitorCoordinator() const {
        return hotkeyMonitorCoordinator_;
    }
    AppHotkeyShortcutRoutingCoordinatorStore& hotkeyShortcutRoutingCoordinatorStore() {
        return hotkeyShortcutRoutingCoordinatorStore_;
    }
    const AppHotkeyShortcutRoutingCoordinatorStore& hotkeyShortcutRoutingCoordinatorStore() const {
        return hotkeyShortcutRoutingCoordinatorStore_;
    }
    const AppRecordingHotkeyKeyTracker& recordingHotkeyKeyTracker() const {
        return recordingHotkeyKeyTracker_;
    }

    // The installation.
    void setupGlobalHotkey();
    // Follows the two permissions from now on, in place of an earlier
    // permissionRecoveryCoordinator.
    void startPermissionRecovery(
        AppPermissionRecoveryCoordinator::StatusSubscription inputMonitoringStatus,
        AppPermissionRecoveryCoordinator::StatusSubscription accessibilityStatus,
        std::function<void()> updateMenuBarPopoverSize);
    // The recording-state subscriber's report: the routing flags and the
    // Escape grab follow it.
    void recordingStateChanged(bool isRecording, bool isRecordingOrProcessing);
    // The settings changed: a new routing coordinator (keeping the
    // onboarding flag, forgetting the held key) and the grabs of its chords.
    void refreshShortcutRoutingCoordinator();
    // The chords changed: the grabs follow.
    void refreshChords();
    // A chord is being captured in the settings (followed by itself through
    // ShortcutCaptureState): the grabs are suspended until it ends.
    void setCapturing(bool capturing);
    // Termination: grabs, monitors, timer, pending retry and permission
    // subscriptions go.
    void tearDown();

    // The routing, on the source's thread. True swallows the event.
    bool handleCGHotkeyDown(quint16 keyCode, quint64 flags, bool isRepeat);
    bool handleCGHotkeyUp(quint16 keyCode, quint64 flags);
    void handleCGFlagsChanged(quint16 keyCode, quint64 flags);
    // A key observed (not grabbed) going down: only ends a held
    // modifier-only hotkey.
    void handleObservedRegularKeyDown(quint16 keyCode, quint64 flags);

    // The routing, on the main thread. True consumes the event (inside the
    // program's windows).
    bool handleHotkeyDown(const HotkeyKeyEvent& event);
    bool handleHotkeyUp(const HotkeyKeyEvent& event);
    void handleFlagsChanged(const HotkeyKeyEvent& event);
    bool isHotkeyEvent(const HotkeyKeyEvent& event) const;

private:
    AppHotkeyEventTapCoordinator::EventHandlers grabHandlers();
    AppHotkeyMonitorCoordinator::MonitorHandlers monitorHandlers();
    std::vector<GlobalHotkeyChord> currentChords() const;
    std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator> routing() const {
        return hotkeyShortcutRoutingCoordinatorStore_.coordinator();
    }
    bool isRecordingOrProcessing() const { return isRecordingOrProcessingAtomic_.load(); }

    void post(std::function<void()> work);
    bool modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const;
    void cancelFromEscape();

    const std::shared_ptr<const UserDefaultsStore> defaults_;
    const Operations operations_;
    AppHotkeyInteractionCoordinator& interaction_;
    ContinuousClock& clock_;

    AppRecordingHotkeyKeyTracker recordingHotkeyKeyTracker_;
    AppHotkeyShortcutRoutingCoordinatorStore hotkeyShortcutRoutingCoordinatorStore_;
    std::atomic<bool> isRecordingAtomic_{false};
    std::atomic<bool> isRecordingOrProcessingAtomic_{false};
    AppHotkeyMonitorCoordinator hotkeyMonitorCoordinator_;
    AppHotkeyEventTapCoordinator hotkeyEventTapCoordinator_;
    std::unique_ptr<AppPermissionRecoveryCoordinator> permissionRecoveryCoordinator_;
    DelayedMainActorTask::Handle retryTask_;
    int captureObserver_ = 0;
    // Posted work and retries run only while this is alive.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace velmora
