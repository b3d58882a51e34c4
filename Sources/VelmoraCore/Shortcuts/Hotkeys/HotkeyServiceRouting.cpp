#include "HotkeyService.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyCoordinator.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

// The routing half of HotkeyService: which key event belongs to the
// program, decided on the source's thread or in the monitors.

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(hotkeyRoutingLog, "com.dantrel.AppDelegate")

using ShortcutStoreLookup::normalizedModifiers;
using ShortcutStoreLookup::relevantModifierMask;

bool isSupportedModifierOnlyKey(quint16 keyCode) {
    return AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(keyCode);
}

} // namespace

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

std::shared_ptr<const AppHotkeyShortcutRoutingCoordinator> HotkeyService::coordinator() const {
    const std::lock_guard guard(coordinatorLock_);
    return coordinator_;
}

void HotkeyService::setOnboardingVisible(bool visible) {
    const std::lock_guard guard(coordinatorLock_);
    coordinator_->setOnboardingVisible(visible);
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
    operations_.cancelRecording();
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
    const auto snapshot = coordinator();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (modifierOnlyHotkeyIsDown(recording.keyCode, flags)) {
        post([this] { standalone_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
    const quint64 modifiers = AppHotkeyShortcutRoutingCoordinator::modifiersFromEventFlags(flags);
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
    const auto snapshot = coordinator();
    if (snapshot->shouldConsumeShortcutWhileOnboarding(
            keyCode, AppHotkeyShortcutRoutingCoordinator::modifiersFromEventFlags(flags))) {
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
    const auto snapshot = coordinator();
    if (ShortcutCaptureState::isCapturing() || snapshot->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (keyCode == recording.keyCode && isSupportedModifierOnlyKey(keyCode)) {
        const bool isDown =
            AppStoreHotkeyTranslation::isStandaloneModifierDown(keyCode, flags).value_or(false);
        post([this, isDown] { standalone_.handleStandaloneModifierFlagsChanged(isDown); });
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
    if (modifierOnlyHotkeyIsDown(coordinator()->recordingConfig().keyCode, flags)) {
        post([this] { standalone_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
}

bool HotkeyService::isHotkeyEvent(const HotkeyKeyEvent& event) const {
    return coordinator()->isRecordingHotkey(event.keyCode, event.modifierFlags);
}

bool HotkeyService::handleKeyDown(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = coordinator();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    qCDebug(hotkeyRoutingLog, "keyDown: code=%hu mods=%llu configured=%hu/%llu", event.keyCode,
            static_cast<unsigned long long>(event.modifierFlags), recording.keyCode,
            static_cast<unsigned long long>(recording.modifiers));
    const auto required = AppStoreHotkeyTranslation::requiredModifierRaw(recording.keyCode);
    if (standalone_.planner().isPressed && required &&
        (event.modifierFlags & static_cast<quint64>(*required)) != 0) {
        standalone_.noteRegularKeyDuringStandaloneModifierHold();
    }
    if (event.keyCode == escapeKeyCode &&
        (operations_.isActiveRecording() || operations_.isProcessing())) {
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
    const auto snapshot = coordinator();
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
                                 operations_.isActiveRecording();
        if (normalizedModifiers(recording.modifiers) != normalizedModifiers(event.modifierFlags) &&
            !isRecording) {
            return false;
        }
    }
    interaction_.keyUp();
    return true;
}

void HotkeyService::handleFlagsChanged(const HotkeyKeyEvent& event) {
    const auto snapshot = coordinator();
    if (ShortcutCaptureState::isCapturing() || snapshot->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (event.keyCode == recording.keyCode) {
        if (const auto isDown = AppStoreHotkeyTranslation::isStandaloneModifierDown(
                event.keyCode, event.modifierFlags)) {
            standalone_.handleStandaloneModifierFlagsChanged(*isDown);
            return;
        }
    }
    if (!interaction_.planner().pushToTalkStarted &&
        !interaction_.standaloneModifierHoldIsActive()) {
        return;
    }
    const quint64 missing =
        normalizedModifiers(recording.modifiers) & ~normalizedModifiers(event.modifierFlags);
    if (operations_.isActiveRecording() && missing != 0) {
        interaction_.handleModifierRelease();
    }
}

} // namespace velmora
