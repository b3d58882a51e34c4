#include "HotkeyService.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <limits>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(hotkeyServiceLog, "com.dantrel.AppDelegate")

bool ask(const std::function<bool()>& query) {
    return query && query();
}

// Hands a source's events to the grab handlers.
class GrabListener final : public HotkeySource::Listener {
public:
    explicit GrabListener(HotkeyService::EventHandlers handlers) : handlers_(std::move(handlers)) {}

    bool keyDown(const HotkeySourceEvent& event) override {
        return handlers_.handleHotkeyDown &&
               handlers_.handleHotkeyDown(event.key.keyCode, event.key.modifierFlags,
                                          event.key.isRepeat);
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        return handlers_.handleHotkeyUp &&
               handlers_.handleHotkeyUp(event.key.keyCode, event.key.modifierFlags);
    }
    void modifiersChanged(const HotkeySourceEvent& event) override {
        if (handlers_.handleFlagsChanged) {
            handlers_.handleFlagsChanged(event.key.keyCode, event.key.modifierFlags);
        }
    }
    void otherKeyDown(const HotkeySourceEvent& event) override {
        if (handlers_.handleRegularKeyObserved) {
            handlers_.handleRegularKeyObserved(event.key.keyCode, event.key.modifierFlags);
        }
    }

private:
    const HotkeyService::EventHandlers handlers_;
};

// A started source and the listener it reports to; the source stops first.
class SourceInstallation final : public HotkeyService::Installation {
public:
    SourceInstallation(std::shared_ptr<HotkeySource> source, HotkeyService::EventHandlers handlers)
        : listener_(std::move(handlers)), source_(std::move(source)) {}
    ~SourceInstallation() override { source_->stop(); }
    SourceInstallation(const SourceInstallation&) = delete;
    SourceInstallation& operator=(const SourceInstallation&) = delete;

    bool start(std::vector<GlobalHotkeyChord> chords) {
        return source_->start(std::move(chords), listener_);
    }

    bool isEnabled() const override { return source_->isHealthy(); }
    void reenable() override { source_->restore(); }
    void setChords(std::vector<GlobalHotkeyChord> chords) override {
        source_->setChords(std::move(chords));
    }
    void setSuspended(bool suspended) override { source_->setSuspended(suspended); }

private:
    GrabListener listener_;
    std::shared_ptr<HotkeySource> source_;
};

// Repeats `action` every interval until invalidated.
struct RepeatingTimer {
    ContinuousClock& clock;
    ContinuousClock::Duration interval;
    std::function<void()> action;
    DelayedMainActorTask::Handle next;

    void schedule(const std::shared_ptr<RepeatingTimer>& self) {
        const std::weak_ptr<RepeatingTimer> weak = self;
        next = DelayedMainActorTask::schedule(clock, interval, [weak] {
            if (const auto timer = weak.lock()) {
                timer->schedule(timer);
                timer->action();
            }
        });
    }
};

using MonitorDelivery = std::function<void(std::function<void(HotkeyService::MonitorHandlers&)>)>;

// Hands every observed key to the monitor's handlers; swallows nothing.
class ObservedKeyListener final : public HotkeySource::Listener {
public:
    explicit ObservedKeyListener(MonitorDelivery deliver) : deliver_(std::move(deliver)) {}

    bool keyDown(const HotkeySourceEvent& event) override {
        deliver_([key = event.key](auto& handlers) { handlers.handleHotkeyDown(key); });
        return false;
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        deliver_([key = HotkeyKeyEvent{event.key.keyCode, event.key.modifierFlags, false}](
                     auto& handlers) { handlers.handleHotkeyUp(key); });
        return false;
    }
    void modifiersChanged(const HotkeySourceEvent& event) override {
        deliver_([key = HotkeyKeyEvent{event.key.keyCode, event.key.modifierFlags, false}](
                     auto& handlers) { handlers.handleFlagsChanged(key); });
    }
    void otherKeyDown(const HotkeySourceEvent&) override {}

private:
    const MonitorDelivery deliver_;
};

// An observing source, its listener and the handlers they call.
struct ObservingMonitor {
    ObservingMonitor(std::shared_ptr<HotkeyService::MonitorHandlers> handlers,
                     std::shared_ptr<ObservedKeyListener> listener,
                     std::shared_ptr<HotkeySource> source)
        : handlers(std::move(handlers)), listener(std::move(listener)), source(std::move(source)) {}
    ~ObservingMonitor() { source->stop(); }
    ObservingMonitor(const ObservingMonitor&) = delete;
    ObservingMonitor& operator=(const ObservingMonitor&) = delete;

    std::shared_ptr<HotkeyService::MonitorHandlers> handlers;
    std::shared_ptr<ObservedKeyListener> listener;
    std::shared_ptr<HotkeySource> source;
};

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
        if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<quint16>::max()) {
            continue;
        }
        addChord(chords, {static_cast<quint16>(shortcut.keyCode),
                          ShortcutStoreLookup::normalizedModifiers(shortcut.modifierFlags)});
    }
}

} // namespace

void HotkeyService::InvalidatableHandle::invalidate() {
    if (isInvalidated_) {
        return;
    }
    isInvalidated_ = true;
    if (invalidateHandler_) {
        invalidateHandler_();
    }
}

QString HotkeyService::fallbackNotification() const {
    return AppBranding::displayName +
           QStringLiteral("'s global shortcut is running in compatibility mode. ") +
           AppPreferences::hotkeyDisplayString(*defaults_) +
           QStringLiteral(" may not work in all apps while another program holds it. Choose a "
                          "different shortcut if it does not start recording.");
}

HotkeyService::CreateInstallation HotkeyService::sourceInstallation(MakeSource makeSource) {
    return [makeSource = std::move(makeSource)](
               EventHandlers handlers,
               std::vector<GlobalHotkeyChord> chords) -> std::shared_ptr<Installation> {
        std::shared_ptr<HotkeySource> source = makeSource ? makeSource() : nullptr;
        if (!source) {
            return nullptr;
        }
        auto installation =
            std::make_shared<SourceInstallation>(std::move(source), std::move(handlers));
        if (!installation->start(std::move(chords))) {
            return nullptr;
        }
        return installation;
    };
}

HotkeyService::AddMonitor HotkeyService::observingMonitor(MakeSource makeSource,
                                                          std::function<bool()> skipEvent) {
    return
        [makeSource = std::move(makeSource), skipEvent](MonitorHandlers handlers) -> MonitorToken {
            // Raw events arrive on the source's thread; the handlers run on the
            // main thread, and never after the monitor is gone.
            auto alive = std::make_shared<MonitorHandlers>(std::move(handlers));
            const std::weak_ptr<MonitorHandlers> weak = alive;
            const MonitorDelivery deliver =
                [weak, skipEvent](std::function<void(MonitorHandlers&)> call) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [weak, skipEvent, call = std::move(call)] {
                            const auto handlers = weak.lock();
                            if (handlers && !(skipEvent && skipEvent())) {
                                call(*handlers);
                            }
                        },
                        Qt::QueuedConnection);
                };
            auto listener = std::make_shared<ObservedKeyListener>(deliver);
            std::shared_ptr<HotkeySource> source = makeSource ? makeSource() : nullptr;
            if (!source || !source->start({}, *listener)) {
                return nullptr;
            }
            // The token owns the handlers, the listener and the source; dropping
            // it stops the source first.
            return std::make_shared<ObservingMonitor>(std::move(alive), std::move(listener),
                                                      std::move(source));
        };
}

HotkeyService::MakeRepeatingTimer HotkeyService::repeatingTimer(ContinuousClock& clock) {
    return [&clock](double intervalSeconds, std::function<void()> action) {
        auto timer = std::make_shared<RepeatingTimer>(RepeatingTimer{
            clock,
            std::chrono::duration_cast<ContinuousClock::Duration>(
                std::chrono::duration<double>(intervalSeconds)),
            std::move(action),
            {},
        });
        timer->schedule(timer);
        return std::make_shared<InvalidatableHandle>([timer] { timer->next.cancel(); });
    };
}

std::vector<GlobalHotkeyChord> HotkeyService::chordsToWatch(const ShortcutRouting& routing,
                                                            const UserDefaultsStore& defaults,
                                                            bool isRecordingOrProcessing) {
    std::vector<GlobalHotkeyChord> chords;
    const ShortcutConfiguration recording = routing.recordingConfig();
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

HotkeyService::HotkeyService(Roads roads, Operations operations,
                             std::shared_ptr<const UserDefaultsStore> defaults,
                             AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock)
    : defaults_(std::move(defaults))
    , roads_(std::move(roads))
    , operations_(std::move(operations))
    , interaction_(interaction)
    , clock_(clock)
    , routing_(ShortcutRouting::make(defaults_))
    , captureObserver_(
          ShortcutCaptureState::addObserver([this](bool capturing) { setCapturing(capturing); })) {}

HotkeyService::~HotkeyService() {
    ShortcutCaptureState::removeObserver(captureObserver_);
    tearDown();
}

HotkeyService::EventHandlers HotkeyService::grabHandlers() {
    return {
        [this](quint16 keyCode, quint64 flags, bool isRepeat) {
            return handleGrabbedKeyDown(keyCode, flags, isRepeat);
        },
        [this](quint16 keyCode, quint64 flags) { return handleGrabbedKeyUp(keyCode, flags); },
        [this](quint16 keyCode, quint64 flags) { handleGrabbedFlagsChanged(keyCode, flags); },
        [this](quint16 keyCode, quint64 flags) { handleObservedRegularKeyDown(keyCode, flags); },
    };
}

HotkeyService::MonitorHandlers HotkeyService::monitorHandlers() {
    return {
        [this](const HotkeyKeyEvent& event) { return handleKeyDown(event); },
        [this](const HotkeyKeyEvent& event) { return handleKeyUp(event); },
        [this](const HotkeyKeyEvent& event) { handleFlagsChanged(event); },
    };
}

std::shared_ptr<HotkeyService::Installation> HotkeyService::currentInstallation() const {
    const std::lock_guard guard(installationLock_);
    return installation_;
}

bool HotkeyService::hasInstallation() const {
    return currentInstallation() != nullptr;
}

std::optional<bool> HotkeyService::tapIsEnabled() const {
    const auto installation = currentInstallation();
    if (!installation) {
        return std::nullopt;
    }
    return installation->isEnabled();
}

void HotkeyService::reenableTap() {
    if (const auto installation = currentInstallation()) {
        installation->reenable();
    }
}

void HotkeyService::installed(std::shared_ptr<Installation> installation) {
    std::shared_ptr<Installation> replaced;
    {
        const std::lock_guard guard(installationLock_);
        replaced = std::exchange(installation_, std::move(installation));
    }
}

void HotkeyService::setupGlobalHotkey() {
    if (hasInstallation()) {
        return;
    }
    retryTask_.cancel();
    removeAllEventMonitors();
    interaction_.resetStandaloneModifierHotkeyState();
    qCCritical(hotkeyServiceLog,
               "Setting up global hotkey (attempt %d). AXTrusted=%d CGPreflight=%d",
               installationRetryCount_ + 1, ask(operations_.accessibilityTrusted),
               ask(operations_.inputMonitoringGranted));
    const CreateInstallation& create = roads_.createInstallation;
    std::vector<GlobalHotkeyChord> chords =
        operations_.currentChords
            ? operations_.currentChords()
            : chordsToWatch(*routing(), *defaults_, isRecordingOrProcessing());
    if (auto installation = create ? create(grabHandlers(), std::move(chords)) : nullptr) {
        installed(std::move(installation));
        installationRetryCount_ = 0;
        qCInfo(hotkeyServiceLog, "Key grabs installed successfully — global hotkey active");
        startTapHealthCheck();
        return;
    }
    installationRetryCount_ += 1;
    const int count = installationRetryCount_;
    const int maximum = roads_.maxInstallationRetries;
    if (count <= maximum) {
        qCCritical(hotkeyServiceLog,
                   "Key grab installation failed — retrying in %fs (attempt %d/%d)",
                   static_cast<double>(count), count, maximum);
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
    globalMonitor_ = roads_.addGlobalMonitor ? roads_.addGlobalMonitor(monitorHandlers()) : nullptr;
    localMonitor_ = roads_.addLocalMonitor ? roads_.addLocalMonitor(monitorHandlers()) : nullptr;
    if (operations_.sendError) {
        operations_.sendError(fallbackNotification());
    }
}

void HotkeyService::startTapHealthCheck() {
    invalidateTapHealthTimer();
    const MakeRepeatingTimer& make =
        roads_.makeRepeatingTimer ? roads_.makeRepeatingTimer : repeatingTimer(clock_);
    tapHealthTimer_ = make(tapHealthCheckInterval, [this] {
        if (tapIsEnabled().value_or(true)) {
            return;
        }
        qCCritical(hotkeyServiceLog, "%s", qUtf8Printable(tapDisabledWarning));
        reenableTap();
        qCCritical(hotkeyServiceLog, "%s", qUtf8Printable(tapReenabledWarning));
    });
}

void HotkeyService::invalidateTapHealthTimer() {
    if (tapHealthTimer_) {
        tapHealthTimer_->invalidate();
    }
    tapHealthTimer_.reset();
}

void HotkeyService::removeAllEventMonitors() {
    globalMonitor_.reset();
    localMonitor_.reset();
}

void HotkeyService::startPermissionRecovery(
    PermissionRecovery::StatusSubscription inputMonitoringStatus,
    PermissionRecovery::StatusSubscription accessibilityStatus,
    std::function<void()> statusChanged) {
    permissionRecovery_ = std::make_unique<PermissionRecovery>(
        std::move(inputMonitoringStatus), std::move(accessibilityStatus), std::move(statusChanged),
        [this] { return hasInstallation(); }, [this] { resetRetryCount(); },
        [this] { setupGlobalHotkey(); },
        [](const QString& reason) { qCInfo(hotkeyServiceLog, "%s", qUtf8Printable(reason)); });
    permissionRecovery_->start();
}

void HotkeyService::recordingStateChanged(bool isRecording, bool isRecordingOrProcessing) {
    isRecordingAtomic_.store(isRecording);
    isRecordingOrProcessingAtomic_.store(isRecordingOrProcessing);
    refreshChords();
}

void HotkeyService::preferencesChanged() {
    auto fresh = ShortcutRouting::make(defaults_);
    {
        const std::lock_guard guard(routingLock_);
        fresh->setOnboardingVisible(routing_->isOnboardingVisible());
        routing_ = std::move(fresh);
    }
    keyTracker_.clear();
    refreshChords();
}

void HotkeyService::refreshChords() {
    if (const auto installation = currentInstallation()) {
        installation->setChords(
            operations_.currentChords
                ? operations_.currentChords()
                : chordsToWatch(*routing(), *defaults_, isRecordingOrProcessing()));
    }
}

void HotkeyService::setCapturing(bool capturing) {
    if (const auto installation = currentInstallation()) {
        installation->setSuspended(capturing);
    }
}

void HotkeyService::tearDown() {
    retryTask_.cancel();
    std::shared_ptr<Installation> installation;
    {
        const std::lock_guard guard(installationLock_);
        installation = std::exchange(installation_, nullptr);
    }
    // The source stops when the last reference goes, outside the lock.
    installation.reset();
    removeAllEventMonitors();
    invalidateTapHealthTimer();
    if (permissionRecovery_) {
        permissionRecovery_->stop();
    }
}

HotkeyService::PermissionRecovery::PermissionRecovery(
    StatusSubscription inputMonitoringStatus, StatusSubscription accessibilityStatus,
    std::function<void()> statusChanged, std::function<bool()> hasEventTap,
    std::function<void()> resetEventTapRetryCount, std::function<void()> setupGlobalHotkey,
    std::function<void(const QString&)> logRecovery)
    : inputMonitoringStatus_(std::move(inputMonitoringStatus))
    , accessibilityStatus_(std::move(accessibilityStatus))
    , statusChanged_(std::move(statusChanged))
    , hasEventTap_(std::move(hasEventTap))
    , resetEventTapRetryCount_(std::move(resetEventTapRetryCount))
    , setupGlobalHotkey_(std::move(setupGlobalHotkey))
    , logRecovery_(std::move(logRecovery)) {}

HotkeyService::PermissionRecovery::~PermissionRecovery() {
    stop();
}

void HotkeyService::PermissionRecovery::start() {
    stop();
    subscriptions_.push_back(inputMonitoringStatus_([this](PermissionStatus status) {
        changed(lastInputMonitoring_, status, QStringLiteral("Keyboard access granted"));
    }));
    subscriptions_.push_back(accessibilityStatus_([this](PermissionStatus status) {
        changed(lastAccessibility_, status, QStringLiteral("Paste access granted"));
    }));
}

void HotkeyService::PermissionRecovery::stop() {
    for (const QMetaObject::Connection& connection : subscriptions_) {
        QObject::disconnect(connection);
    }
    subscriptions_.clear();
    lastInputMonitoring_.reset();
    lastAccessibility_.reset();
}

void HotkeyService::PermissionRecovery::changed(std::optional<PermissionStatus>& last,
                                                PermissionStatus status, const QString& reason) {
    if (last == status) {
        return;
    }
    last = status;
    if (statusChanged_) {
        statusChanged_();
    }
    if (status == PermissionStatus::granted && !hasEventTap_()) {
        logRecovery_(reason);
        resetEventTapRetryCount_();
        setupGlobalHotkey_();
    }
}

} // namespace velmora
