/*
 * Installs the global hotkey grabs, retries when that fails, and falls back to key monitors once
 * the retries are used up. Key events reach the router by either route, while recording,
 * preference and capture changes reach the tap as new chords or a suspension. The retry count
 * lives in the tap coordinator and carries over from one setupGlobalHotkey call to the next.
 * tearDown stops the pending retry, the grabs, the monitors and the health timer.
 */
#include "AppGlobalHotkeySetup.h"

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventRouter.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCompatibilityModeCopy.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"

#include <QLoggingCategory>

#include <chrono>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(globalHotkeyLog, "com.dantrel.AppDelegate")

bool ask(const std::function<bool()>& query) {
    // An operation that was not supplied counts as false, so it logs as 0.
    return query && query();
}

} // namespace

AppGlobalHotkeySetup::AppGlobalHotkeySetup(AppHotkeyEventTapCoordinator& tapCoordinator,
                                           AppHotkeyMonitorCoordinator& monitorCoordinator,
                                           AppHotkeyEventRouter& router, Operations operations,
                                           ContinuousClock& clock)
    : tapCoordinator_(tapCoordinator)
    , monitorCoordinator_(monitorCoordinator)
    , router_(router)
    , operations_(std::move(operations))
    , clock_(clock)
    , captureObserver_(
          ShortcutCaptureState::addObserver([this](bool capturing) { setCapturing(capturing); })) {}

// The observer captures this, so it has to be unregistered before the object goes away.
AppGlobalHotkeySetup::~AppGlobalHotkeySetup() {
    ShortcutCaptureState::removeObserver(captureObserver_);
}

// The handlers hold the router by reference and not this object, so the router must outlive the
// installed tap. The grabbed key-down and key-up handlers pass the router's result back; the other
// two only notify.
AppHotkeyEventTapCoordinator::EventHandlers AppGlobalHotkeySetup::tapHandlers() {
    AppHotkeyEventRouter& router = router_;
    return {
        [&router](quint16 keyCode, quint64 flags, bool isRepeat) {
            return router.handleGrabbedKeyDown(keyCode, flags, isRepeat);
        },
        [&router](quint16 keyCode, quint64 flags) {
            return router.handleGrabbedKeyUp(keyCode, flags);
        },
        [&router](quint16 keyCode, quint64 flags) {
            router.handleGrabbedFlagsChanged(keyCode, flags);
        },
        [&router](quint16 keyCode, quint64 flags) {
            router.handleObservedRegularKeyDown(keyCode, flags);
        },
    };
}

AppHotkeyMonitorCoordinator::MonitorHandlers AppGlobalHotkeySetup::monitorHandlers() {
    AppHotkeyEventRouter& router = router_;
    return {
        [&router](const HotkeyKeyEvent& event) { return router.handleKeyDown(event); },
        [&router](const HotkeyKeyEvent& event) { return router.handleKeyUp(event); },
        [&router](const HotkeyKeyEvent& event) { router.handleFlagsChanged(event); },
    };
}

void AppGlobalHotkeySetup::setupGlobalHotkey() {
    if (tapCoordinator_.hasInstallation()) {
        return;
    }
    // Clears what an earlier attempt left: a pending retry that would run a second setup, and
    // fallback monitors that would handle keys alongside the new grabs.
    retryTask_.cancel();
    monitorCoordinator_.removeAllEventMonitors();
    if (operations_.resetStandaloneModifierHotkeyState) {
        operations_.resetStandaloneModifierHotkeyState();
    }
    qCCritical(globalHotkeyLog,
               "Setting up global hotkey (attempt %d). AXTrusted=%d CGPreflight=%d",
               tapCoordinator_.installationRetryCount() + 1, ask(operations_.accessibilityTrusted),
               ask(operations_.inputMonitoringGranted));
    if (tapCoordinator_.installTap(tapHandlers(), operations_.currentChords())) {
        tapCoordinator_.setInstallationRetryCount(0);
        qCInfo(globalHotkeyLog, "Key grabs installed successfully — global hotkey active");
        AppHotkeyEventTapCoordinator& tap = tapCoordinator_;
        monitorCoordinator_.startTapHealthCheck(
            [&tap] { return tap.tapIsEnabled(); }, [&tap] { tap.reenableTap(); },
            [](const QString& warning) {
                qCCritical(globalHotkeyLog, "%s", qUtf8Printable(warning));
            });
        return;
    }
    // The count doubles as the wait in seconds. With a maximum of 3, failures wait 1, 2 and 3
    // seconds, and the next one brings the count to 4 and goes on to the monitors.
    const int count = tapCoordinator_.installationRetryCount() + 1;
    tapCoordinator_.setInstallationRetryCount(count);
    const int maximum = tapCoordinator_.maxInstallationRetries();
    if (count <= maximum) {
        qCCritical(globalHotkeyLog,
                   "Key grab installation failed — retrying in %fs (attempt %d/%d)",
                   static_cast<double>(count), count, maximum);
        // The weak token expires with lifetime_, so a retry that fires after this object is gone
        // does not touch the captured this.
        const std::weak_ptr<int> alive = lifetime_;
        retryTask_ =
            DelayedMainActorTask::schedule(clock_, std::chrono::seconds(count), [this, alive] {
                if (alive.lock()) {
                    setupGlobalHotkey();
                }
            });
        return;
    }
    qCCritical(globalHotkeyLog, "Key grabs failed after %d attempts — falling back to key monitors",
               maximum);
    // The count stays above the maximum from here, so a later setup that fails comes straight back
    // to the monitors unless resetRetryCount ran first.
    monitorCoordinator_.installFallbackMonitors(monitorHandlers());
    if (operations_.sendError) {
        operations_.sendError(HotkeyCompatibilityModeCopy::fallbackNotification());
    }
}

void AppGlobalHotkeySetup::resetRetryCount() {
    tapCoordinator_.setInstallationRetryCount(0);
}

void AppGlobalHotkeySetup::recordingStateChanged(bool isRecording, bool isRecordingOrProcessing) {
    router_.setRecordingFlags(isRecording, isRecordingOrProcessing);
    refreshChords();
}

void AppGlobalHotkeySetup::preferencesChanged() {
    router_.refreshShortcutRoutingCoordinator();
    refreshChords();
}

void AppGlobalHotkeySetup::refreshChords() {
    // currentChords is called without an emptiness check, so it must be supplied, unlike the
    // operations tested before use.
    tapCoordinator_.updateChords(operations_.currentChords());
}

void AppGlobalHotkeySetup::setCapturing(bool capturing) {
    tapCoordinator_.setSuspended(capturing);
}

void AppGlobalHotkeySetup::tearDown() {
    // Cancelled first so that a pending retry cannot install the grabs again after they are torn
    // down.
    retryTask_.cancel();
    tapCoordinator_.tearDown();
    monitorCoordinator_.removeAllEventMonitors();
    monitorCoordinator_.invalidateTapHealthTimer();
}

} // namespace velmora
