/*
 * Installs the key grabs, keeps their chord list current and moves to key monitors when
 * installation keeps failing. setupGlobalHotkey() serves the first set-up, the timed retries and
 * permission recovery alike, and leaves an existing installation alone. Changes of recording state
 * or settings first update the shared state and then call refreshChords(), which computes the list
 * from it. The callbacks handed out here capture the service, so the destructor unhooks the
 * capture observer and tears everything down before the members go.
 */
#include "HotkeyService.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCompatibilityModeCopy.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <limits>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(hotkeyServiceLog, "com.dantrel.AppDelegate")

bool ask(const std::function<bool()>& query) {
    // A query that was not supplied counts as false, so the log line can be written without it.
    return query && query();
}

void addChord(std::vector<GlobalHotkeyChord>& chords, GlobalHotkeyChord chord) {
    if (std::find(chords.begin(), chords.end(), chord) == chords.end()) {
        chords.push_back(chord);
    }
}

void addStoredChords(std::vector<GlobalHotkeyChord>& chords, const UserDefaultsStore& defaults,
                     QLatin1StringView key) {
    const std::optional<QByteArray> data = defaults.data(QString(key));
    if (!data) {
        return;
    }
    ModeShortcutMap shortcuts;
    try {
        shortcuts = decodeModeShortcutMap(*data);
    } catch (const JsonReadError&) {
        return;
    }
    for (const ModeShortcut& shortcut : std::as_const(shortcuts)) {
        // Checked before the cast, which would otherwise turn -1 into 65535 and watch a key nobody
        // chose.
        if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<quint16>::max()) {
            continue;
        }
        addChord(chords, {static_cast<quint16>(shortcut.keyCode),
                          ShortcutStoreLookup::normalizedModifiers(shortcut.modifierFlags)});
    }
}

} // namespace

std::vector<GlobalHotkeyChord>
HotkeyService::chordsToWatch(const AppHotkeyShortcutRoutingCoordinator& routing,
                             const UserDefaultsStore& defaults, bool isRecordingOrProcessing) {
    std::vector<GlobalHotkeyChord> chords;
    const ShortcutConfiguration recording = routing.recordingConfig();
    // The command-mode chord and the stored chords are not put through this test; it concerns the
    // recording hotkey alone.
    if (!AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(recording.keyCode)) {
        addChord(chords, {recording.keyCode,
                          ShortcutStoreLookup::normalizedModifiers(recording.modifiers)});
    }
    const ShortcutConfiguration command = routing.commandModeConfig();
    addChord(chords,
             {command.keyCode, ShortcutStoreLookup::normalizedModifiers(command.modifiers)});
    addStoredChords(chords, defaults, AppPreferencesKeys::workflowShortcuts);
    addStoredChords(chords, defaults, AppPreferencesKeys::workspaceShortcuts);
    addStoredChords(chords, defaults, AppPreferencesKeys::modeShortcuts);
    if (isRecordingOrProcessing) {
        addChord(chords, {escapeKeyCode, 0, true});
    }
    return chords;
}

// Members are initialised in the order the class declares them, not the order written here.
// defaults_ and clock_ come early because the routing store and the default timer are built from
// them, and the capture observer comes after the tap coordinator that its callback uses.
HotkeyService::HotkeyService(Roads roads, Operations operations,
                             std::shared_ptr<const UserDefaultsStore> defaults,
                             AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock)
    : defaults_(std::move(defaults))
    , operations_(std::move(operations))
    , interaction_(interaction)
    , clock_(clock)
    , hotkeyShortcutRoutingCoordinatorStore_(
          AppHotkeyShortcutRoutingCoordinator::makeShortcutRoutingCoordinator(defaults_))
    , hotkeyMonitorCoordinator_(std::move(roads.addGlobalMonitor), std::move(roads.addLocalMonitor),
                                roads.makeRepeatingTimer
                                    ? std::move(roads.makeRepeatingTimer)
                                    : AppHotkeyMonitorCoordinator::repeatingTimer(clock_))
    , hotkeyEventTapCoordinator_(roads.maxInstallationRetries, std::move(roads.createInstallation))
    , captureObserver_(
          ShortcutCaptureState::addObserver([this](bool capturing) { setCapturing(capturing); })) {}

// The observer goes first because its callback reaches the tap coordinator through this. lifetime_
// is declared last and so destroyed first, which turns work still queued into a no-op.
HotkeyService::~HotkeyService() {
    ShortcutCaptureState::removeObserver(captureObserver_);
    tearDown();
}

// The first two handlers return whether the event is swallowed; the last two only observe.
AppHotkeyEventTapCoordinator::EventHandlers HotkeyService::grabHandlers() {
    return {
        [this](quint16 keyCode, quint64 flags, bool isRepeat) {
            return handleCGHotkeyDown(keyCode, flags, isRepeat);
        },
        [this](quint16 keyCode, quint64 flags) { return handleCGHotkeyUp(keyCode, flags); },
        [this](quint16 keyCode, quint64 flags) { handleCGFlagsChanged(keyCode, flags); },
        [this](quint16 keyCode, quint64 flags) { handleObservedRegularKeyDown(keyCode, flags); },
    };
}

AppHotkeyMonitorCoordinator::MonitorHandlers HotkeyService::monitorHandlers() {
    return {
        [this](const HotkeyKeyEvent& event) { return handleHotkeyDown(event); },
        [this](const HotkeyKeyEvent& event) { return handleHotkeyUp(event); },
        [this](const HotkeyKeyEvent& event) { handleFlagsChanged(event); },
    };
}

// A supplied operation replaces the computed list entirely; it is not merged with it.
std::vector<GlobalHotkeyChord> HotkeyService::currentChords() const {
    return operations_.currentChords
               ? operations_.currentChords()
               : chordsToWatch(*routing(), *defaults_, isRecordingOrProcessing());
}

void HotkeyService::setupGlobalHotkey() {
    AppHotkeyEventTapCoordinator& tap = hotkeyEventTapCoordinator_;
    if (tap.hasInstallation()) {
        return;
    }
    // A direct call can arrive while a retry is pending or the fallback monitors are active. Both
    // are removed first, so that no second attempt runs later and no key is handled by monitors
    // and grabs together.
    retryTask_.cancel();
    hotkeyMonitorCoordinator_.removeAllEventMonitors();
    interaction_.resetStandaloneModifierHotkeyState();
    qCCritical(hotkeyServiceLog,
               "Setting up global hotkey (attempt %d). AXTrusted=%d CGPreflight=%d",
               tap.installationRetryCount() + 1, ask(operations_.accessibilityTrusted),
               ask(operations_.inputMonitoringGranted));
    if (tap.installTap(grabHandlers(), currentChords())) {
        // A later loss of the installation then starts again with the full series of retries and
        // the shortest delay.
        tap.resetInstallationRetryCount();
        qCInfo(hotkeyServiceLog, "Key grabs installed successfully — global hotkey active");
        // tap refers to a member, so the captured references stay valid after this method returns;
        // tearDown() stops the timer that uses them.
        hotkeyMonitorCoordinator_.startTapHealthCheck(
            [&tap] { return tap.tapIsEnabled(); }, [&tap] { tap.reenableTap(); },
            [](const QString& warning) {
                qCCritical(hotkeyServiceLog, "%s", qUtf8Printable(warning));
            });
        return;
    }
    const int count = tap.countFailedInstallation();
    const int maximum = tap.maxInstallationRetries();
    // The failure count is also the delay in seconds: the first failure waits 1 s, the second 2 s.
    // With a maximum of 5, the sixth failure skips this branch and falls back to the monitors.
    if (count <= maximum) {
        qCCritical(hotkeyServiceLog,
                   "Key grab installation failed — retrying in %fs (attempt %d/%d)",
                   static_cast<double>(count), count, maximum);
        // The retry holds only a weak reference, so it does not prolong the service's life and
        // checks for it before touching this.
        const std::weak_ptr<int> alive = lifetime_;
        retryTask_ =
            DelayedMainActorTask::schedule(clock_, std::chrono::seconds(count), [this, alive] {
                if (alive.lock()) {
                    setupGlobalHotkey();
                }
            });
        return;
    }
    qCCritical(hotkeyServiceLog,
               "Key grabs failed after %d attempts — falling back to key monitors", maximum);
    // No retry is pending from here on; another attempt needs a new call of setupGlobalHotkey(),
    // such as the one permission recovery can make.
    hotkeyMonitorCoordinator_.installFallbackMonitors(monitorHandlers());
    if (operations_.sendError) {
        operations_.sendError(HotkeyCompatibilityModeCopy::fallbackNotification(*defaults_));
    }
}

void HotkeyService::startPermissionRecovery(
    AppPermissionRecoveryCoordinator::StatusSubscription inputMonitoringStatus,
    AppPermissionRecoveryCoordinator::StatusSubscription accessibilityStatus,
    std::function<void()> updateMenuBarPopoverSize) {
    // Recovery gets callbacks instead of the tap itself: one to see whether grabs exist, one to
    // reset the failure count so that a new series of retries is possible, and one to run set-up
    // again.
    permissionRecoveryCoordinator_ = std::make_unique<AppPermissionRecoveryCoordinator>(
        std::move(inputMonitoringStatus), std::move(accessibilityStatus),
        std::move(updateMenuBarPopoverSize),
        [this] { return hotkeyEventTapCoordinator_.hasInstallation(); },
        [this] { hotkeyEventTapCoordinator_.resetInstallationRetryCount(); },
        [this] { setupGlobalHotkey(); },
        [](const QString& reason) { qCInfo(hotkeyServiceLog, "%s", qUtf8Printable(reason)); });
    permissionRecoveryCoordinator_->start();
}

void HotkeyService::recordingStateChanged(bool isRecording, bool isRecordingOrProcessing) {
    // Both flags are stored before the refresh because the default chord list reads the second
    // one; the other way round, the Escape grab would lag one change behind. They are atomic
    // because the grab handlers read them on the source's thread.
    isRecordingAtomic_.store(isRecording);
    isRecordingOrProcessingAtomic_.store(isRecordingOrProcessing);
    refreshChords();
}

void HotkeyService::refreshShortcutRoutingCoordinator() {
    // The new snapshot must be in place before refreshChords() reads it. The tracker is cleared in
    // between, so a key held under the old settings is not taken for the new hotkey's release.
    hotkeyShortcutRoutingCoordinatorStore_.replace(
        AppHotkeyShortcutRoutingCoordinator::makeShortcutRoutingCoordinator(defaults_));
    recordingHotkeyKeyTracker_.clear();
    refreshChords();
}

void HotkeyService::refreshChords() {
    // Without an installation there is nothing to update: set-up computes the current chords
    // itself when it installs.
    if (hotkeyEventTapCoordinator_.hasInstallation()) {
        hotkeyEventTapCoordinator_.setChords(currentChords());
    }
}

void HotkeyService::setCapturing(bool capturing) {
    hotkeyEventTapCoordinator_.setSuspended(capturing);
}

// Runs at termination and again from the destructor, so every step must tolerate being repeated.
// The retry is cancelled first, so that it cannot install new grabs after the old ones are gone.
void HotkeyService::tearDown() {
    retryTask_.cancel();
    hotkeyEventTapCoordinator_.tearDown();
    hotkeyMonitorCoordinator_.removeAllEventMonitors();
    hotkeyMonitorCoordinator_.invalidateTapHealthTimer();
    // Null when startPermissionRecovery() was never called.
    if (permissionRecoveryCoordinator_) {
        permissionRecoveryCoordinator_->stop();
    }
}

} // namespace velmora
