#include "HotkeyService.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <limits>

// The routing half of HotkeyService: the routing snapshot, and which key
// event belongs to the program, decided on the source's thread or in the
// monitors.

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(hotkeyRoutingLog, "com.dantrel.AppDelegate")

using ShortcutStoreLookup::normalizedModifiers;
using ShortcutStoreLookup::relevantModifierMask;

bool isSupportedModifierOnlyKey(quint16 keyCode) {
    return AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(keyCode);
}

// A stored key code; 0, absent, negative or beyond 16 bits mean the
// default.
quint16 storedKeyCode(const UserDefaultsStore& defaults, QLatin1StringView key,
                      quint16 defaultValue) {
    const qint64 raw = defaults.integer(QString(key));
    if (raw <= 0 || raw > std::numeric_limits<quint16>::max()) {
        return defaultValue;
    }
    return static_cast<quint16>(raw);
}

// Stored modifier flags; 0, absent or negative mean the default.
quint64 storedModifiers(const UserDefaultsStore& defaults, QLatin1StringView key,
                        quint64 defaultValue) {
    const qint64 raw = defaults.integer(QString(key));
    return raw <= 0 ? defaultValue : static_cast<quint64>(raw);
}

template <typename Action, typename Transform>
HotkeyService::ShortcutRouting::Lookup<Action>
storedLookup(std::shared_ptr<const UserDefaultsStore> defaults, QLatin1StringView key,
             Transform transform) {
    return [defaults = std::move(defaults), key = QString(key),
            transform](quint16 keyCode, quint64 modifiers) -> std::optional<Action> {
        return ShortcutStoreLookup::firstAction(keyCode, modifiers, *defaults, key, transform);
    };
}

bool sameChord(const ShortcutConfiguration& config, quint16 keyCode, quint64 modifiers) {
    return config.keyCode == keyCode &&
           normalizedModifiers(config.modifiers) == normalizedModifiers(modifiers);
}

} // namespace

HotkeyService::ShortcutRouting::ShortcutRouting(
    ShortcutConfiguration commandModeConfig, ShortcutConfiguration recordingConfig,
    Lookup<WorkflowShortcutAction> matchedWorkflowShortcutAction,
    Lookup<WorkspaceShortcutAction> matchedWorkspaceShortcutAction,
    Lookup<QUuid> matchedModeShortcutID)
    : commandModeConfig_(commandModeConfig)
    , recordingConfig_(recordingConfig)
    , matchedWorkflowShortcutAction_(std::move(matchedWorkflowShortcutAction))
    , matchedWorkspaceShortcutAction_(std::move(matchedWorkspaceShortcutAction))
    , matchedModeShortcutID_(std::move(matchedModeShortcutID)) {}

std::shared_ptr<HotkeyService::ShortcutRouting>
HotkeyService::ShortcutRouting::make(std::shared_ptr<const UserDefaultsStore> defaults) {
    const ShortcutConfiguration recording{
        storedKeyCode(*defaults, AppPreferencesKeys::hotkeyKeyCode, defaultRecordingKeyCode),
        storedModifiers(*defaults, AppPreferencesKeys::hotkeyModifiers, defaultRecordingModifiers),
    };
    const ShortcutConfiguration commandMode{
        storedKeyCode(*defaults, AppPreferencesKeys::commandModeKeyCode, defaultCommandModeKeyCode),
        storedModifiers(*defaults, AppPreferencesKeys::commandModeModifiers,
                        defaultCommandModeModifiers),
    };
    const auto modeIdentifier = [](const QString& name) {
        return UUIDStringSupport::uuidFromString(name);
    };
    return std::make_shared<ShortcutRouting>(
        commandMode, recording,
        storedLookup<WorkflowShortcutAction>(defaults, AppPreferencesKeys::workflowShortcuts,
                                             &workflowShortcutActionFromRawValue),
        storedLookup<WorkspaceShortcutAction>(defaults, AppPreferencesKeys::workspaceShortcuts,
                                              &workspaceShortcutActionFromRawValue),
        storedLookup<QUuid>(defaults, AppPreferencesKeys::modeShortcuts, modeIdentifier));
}

quint64 HotkeyService::ShortcutRouting::modifiersFromEventFlags(quint64 flags) {
    return normalizedModifiers(flags);
}

std::optional<HotkeyService::ShortcutRouting::Match>
HotkeyService::ShortcutRouting::match(quint16 keyCode, quint64 modifiers) const {
    const quint64 normalized = normalizedModifiers(modifiers);
    if (sameChord(commandModeConfig_, keyCode, normalized)) {
        return CommandMode{};
    }
    if (const auto action = matchedWorkflowShortcutAction_(keyCode, normalized)) {
        return *action;
    }
    if (const auto action = matchedWorkspaceShortcutAction_(keyCode, normalized)) {
        return *action;
    }
    if (const auto mode = matchedModeShortcutID_(keyCode, normalized)) {
        return *mode;
    }
    return std::nullopt;
}

bool HotkeyService::ShortcutRouting::isRecordingHotkey(quint16 keyCode, quint64 modifiers) const {
    return sameChord(recordingConfig_, keyCode, modifiers);
}

bool HotkeyService::ShortcutRouting::shouldConsumeShortcutWhileOnboarding(quint16 keyCode,
                                                                          quint64 modifiers) const {
    if (!isOnboardingVisible()) {
        return false;
    }
    return match(keyCode, modifiers).has_value() || isRecordingHotkey(keyCode, modifiers);
}

std::optional<quint16> HotkeyService::RecordingHotkeyKeyTracker::matchedKeyDownKeyCode() const {
    const std::lock_guard guard(lock_);
    return matchedKeyDownKeyCode_;
}

void HotkeyService::RecordingHotkeyKeyTracker::track(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    matchedKeyDownKeyCode_ = keyCode;
}

void HotkeyService::RecordingHotkeyKeyTracker::clear() {
    const std::lock_guard guard(lock_);
    matchedKeyDownKeyCode_.reset();
}

bool HotkeyService::RecordingHotkeyKeyTracker::releaseIfTracked(quint16 keyCode) {
    const std::lock_guard guard(lock_);
    if (matchedKeyDownKeyCode_ != keyCode) {
        return false;
    }
    matchedKeyDownKeyCode_.reset();
    return true;
}

std::shared_ptr<const HotkeyService::ShortcutRouting> HotkeyService::routing() const {
    const std::lock_guard guard(routingLock_);
    return routing_;
}

void HotkeyService::setOnboardingVisible(bool visible) {
    const std::lock_guard guard(routingLock_);
    routing_->setOnboardingVisible(visible);
}

void HotkeyService::post(std::function<void()> work) {
    const std::weak_ptr<int> alive = lifetime_;
    auto guarded = [alive, work = std::move(work)] {
        if (alive.lock()) {
            work();
        }
    };
    if (operations_.postToMain) {
        operations_.postToMain(std::move(guarded));
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(guarded),
                                  Qt::QueuedConnection);
    }
}

bool HotkeyService::modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const {
    return isSupportedModifierOnlyKey(recordingKeyCode) &&
           AppStoreHotkeyTranslation::isStandaloneModifierDown(recordingKeyCode, flags)
               .value_or(false);
}

void HotkeyService::cancelFromEscape() {
    keyTracker_.clear();
    interaction_.reset();
    interaction_.recordingActions().cancelRecording(false);
}

bool HotkeyService::handleGrabbedKeyDown(quint16 keyCode, quint64 flags, bool isRepeat) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    if (keyCode == escapeKeyCode) {
        if (!isRecordingOrProcessingAtomic_.load()) {
            return false;
        }
        post([this] { cancelFromEscape(); });
        return true;
    }
    const auto snapshot = routing();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (modifierOnlyHotkeyIsDown(recording.keyCode, flags)) {
        post([this] { interaction_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
    const quint64 modifiers = ShortcutRouting::modifiersFromEventFlags(flags);
    if (snapshot->shouldConsumeShortcutWhileOnboarding(keyCode, modifiers)) {
        return true;
    }
    if (!isRepeat) {
        if (const auto match = snapshot->match(keyCode, modifiers)) {
            post([this, match = *match] { operations_.executeShortcut(match); });
            return true;
        }
    }
    if (keyCode != recording.keyCode ||
        ((recording.modifiers ^ flags) & relevantModifierMask) != 0) {
        return false;
    }
    if (isRepeat) {
        return true;
    }
    keyTracker_.track(keyCode);
    post([this] { interaction_.keyDown(false); });
    return true;
}

bool HotkeyService::handleGrabbedKeyUp(quint16 keyCode, quint64 flags) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    if (snapshot->shouldConsumeShortcutWhileOnboarding(
            keyCode, ShortcutRouting::modifiersFromEventFlags(flags))) {
        return true;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    const bool isRecording = isRecordingAtomic_.load();
    if (!keyTracker_.releaseIfTracked(keyCode)) {
        if (keyCode != recording.keyCode) {
            return false;
        }
        if (((recording.modifiers ^ flags) & relevantModifierMask) != 0 && !isRecording) {
            return false;
        }
    }
    post([this] { interaction_.keyUp(); });
    return true;
}

void HotkeyService::handleGrabbedFlagsChanged(quint16 keyCode, quint64 flags) {
    const auto snapshot = routing();
    if (ShortcutCaptureState::isCapturing() || snapshot->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (keyCode == recording.keyCode && isSupportedModifierOnlyKey(keyCode)) {
        const bool isDown =
            AppStoreHotkeyTranslation::isStandaloneModifierDown(keyCode, flags).value_or(false);
        post([this, isDown] { interaction_.handleStandaloneModifierFlagsChanged(isDown); });
        return;
    }
    const quint64 missing = recording.modifiers & relevantModifierMask & ~flags;
    if (missing != 0 && isRecordingAtomic_.load()) {
        post([this] {
            if (interaction_.planner().pushToTalkStarted ||
                interaction_.standaloneModifierHoldIsActive()) {
                interaction_.handleModifierRelease();
            }
        });
    }
}

void HotkeyService::handleObservedRegularKeyDown(quint16 /*keyCode*/, quint64 flags) {
    if (ShortcutCaptureState::isCapturing()) {
        return;
    }
    if (modifierOnlyHotkeyIsDown(routing()->recordingConfig().keyCode, flags)) {
        post([this] { interaction_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
}

bool HotkeyService::isHotkeyEvent(const HotkeyKeyEvent& event) const {
    return routing()->isRecordingHotkey(event.keyCode, event.modifierFlags);
}

bool HotkeyService::handleKeyDown(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    qCDebug(hotkeyRoutingLog, "keyDown: code=%hu mods=%llu configured=%hu/%llu", event.keyCode,
            static_cast<unsigned long long>(event.modifierFlags), recording.keyCode,
            static_cast<unsigned long long>(recording.modifiers));
    const auto required = AppStoreHotkeyTranslation::requiredModifierRaw(recording.keyCode);
    if (interaction_.modifierPlanner().isPressed && required &&
        (event.modifierFlags & static_cast<quint64>(*required)) != 0) {
        interaction_.noteRegularKeyDuringStandaloneModifierHold();
    }
    if (event.keyCode == escapeKeyCode && (interaction_.recordingActions().isActiveRecording() ||
                                           interaction_.recordingActions().isProcessing())) {
        cancelFromEscape();
        return true;
    }
    if (snapshot->shouldConsumeShortcutWhileOnboarding(event.keyCode, event.modifierFlags)) {
        return true;
    }
    if (!event.isRepeat) {
        if (const auto match = snapshot->match(event.keyCode, event.modifierFlags)) {
            operations_.executeShortcut(*match);
            return true;
        }
    }
    if (!snapshot->isRecordingHotkey(event.keyCode, event.modifierFlags)) {
        return false;
    }
    if (event.isRepeat) {
        return true;
    }
    keyTracker_.track(event.keyCode);
    interaction_.keyDown(false);
    return true;
}

bool HotkeyService::handleKeyUp(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    if (snapshot->shouldConsumeShortcutWhileOnboarding(event.keyCode, event.modifierFlags)) {
        return true;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (!keyTracker_.releaseIfTracked(event.keyCode)) {
        if (event.keyCode != recording.keyCode) {
            return false;
        }
        const bool isRecording = interaction_.planner().pushToTalkStarted ||
                                 interaction_.standaloneModifierHoldIsActive() ||
                                 interaction_.recordingActions().isActiveRecording();
        if (normalizedModifiers(recording.modifiers) != normalizedModifiers(event.modifierFlags) &&
            !isRecording) {
            return false;
        }
    }
    interaction_.keyUp();
    return true;
}

void HotkeyService::handleFlagsChanged(const HotkeyKeyEvent& event) {
    const auto snapshot = routing();
    if (ShortcutCaptureState::isCapturing() || snapshot->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (event.keyCode == recording.keyCode) {
        if (const auto isDown = AppStoreHotkeyTranslation::isStandaloneModifierDown(
                event.keyCode, event.modifierFlags)) {
            interaction_.handleStandaloneModifierFlagsChanged(*isDown);
            return;
        }
    }
    if (!interaction_.planner().pushToTalkStarted &&
        !interaction_.standaloneModifierHoldIsActive()) {
        return;
    }
    const quint64 missing =
        normalizedModifiers(recording.modifiers) & ~normalizedModifiers(event.modifierFlags);
    if (interaction_.recordingActions().isActiveRecording() && missing != 0) {
        interaction_.handleModifierRelease();
    }
}

} // namespace velmora
