/*
 * Judges each key event twice over, in two parallel sets of handlers. The handleCG ones read
 * atomics and a routing snapshot, return their verdict at once and post the effects; the others
 * run on the main thread, ask interaction_ directly and act immediately. On key down, the first
 * rule that applies settles the event: capture, Escape during a recording, onboarding, configured
 * shortcuts, then the recording hotkey. An accepted recording key is tracked, so that its release
 * can be paired with the press. A change to one set usually needs its counterpart in the other.
 */
#include "HotkeyService.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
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

// Wraps the work so that it is dropped if the service is gone when its turn comes, not when it is
// queued. lock() only tests for life and does not extend it during work(), so the work must run on
// the thread that destroys the service.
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
        // Queued delivery defers the work to the event loop even when the caller is already on the
        // main thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(guarded),
                                  Qt::QueuedConnection);
    }
}

// A key code for which the translation gives no answer counts as not held.
bool HotkeyService::modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const {
    return isSupportedModifierOnlyKey(recordingKeyCode) &&
           AppStoreHotkeyTranslation::isStandaloneModifierDown(recordingKeyCode, flags)
               .value_or(false);
}

// Must run on the main thread. The held key is forgotten and the interaction reset before the
// recording is cancelled, so a later release is not paired with the press that began it.
void HotkeyService::cancelFromEscape() {
    recordingHotkeyKeyTracker_.clear();
    interaction_.reset();
    interaction_.recordingActions().cancelRecording(false);
}

bool HotkeyService::handleCGHotkeyDown(quint16 keyCode, quint64 flags, bool isRepeat) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    // Escape is settled here either way and does not reach the shortcut match below: it is
    // swallowed while a recording or processing is under way and passed on otherwise.
    if (keyCode == escapeKeyCode) {
        if (!isRecordingOrProcessingAtomic_.load()) {
            return false;
        }
        post([this] { cancelFromEscape(); });
        return true;
    }
    const auto snapshot = routing();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    // Only notes that another key joined the held modifier; the event itself is still judged by
    // the rules below.
    if (modifierOnlyHotkeyIsDown(recording.keyCode, flags)) {
        post([this] { interaction_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
    const quint64 modifiers = AppHotkeyShortcutRoutingCoordinator::modifiersFromCGFlags(flags);
    // Comes before the match, so a configured chord is swallowed during onboarding without running
    // its shortcut.
    if (snapshot->shouldConsumeShortcutWhileOnboarding(keyCode, modifiers)) {
        return true;
    }
    // Auto-repeats skip the match, so holding a chord down runs its shortcut once.
    if (!isRepeat) {
        if (const auto match = snapshot->match(keyCode, modifiers)) {
            post([this, match = *match] { operations_.executeShortcut(match); });
            return true;
        }
    }
    // The exclusive or leaves the modifier bits that differ, so an extra modifier rejects the
    // event just as a missing one does; bits outside the mask are ignored. With 0110 configured
    // and 0100 held, 0010 remains and, if the mask covers it, the key is passed on.
    if (keyCode != recording.keyCode ||
        ((recording.modifiers ^ flags) & relevantModifierMask) != 0) {
        return false;
    }
    if (isRepeat) {
        return true;
    }
    // Tracked here and not in the posted work, so that a quick release is recognised even if it
    // arrives before the main thread has handled the press.
    recordingHotkeyKeyTracker_.track(keyCode);
    post([this] { interaction_.keyDown(false); });
    return true;
}

bool HotkeyService::handleCGHotkeyUp(quint16 keyCode, quint64 flags) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    if (snapshot->shouldConsumeShortcutWhileOnboarding(
            keyCode, AppHotkeyShortcutRoutingCoordinator::modifiersFromCGFlags(flags))) {
        return true;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    const bool isRecording = isRecordingAtomic_.load();
    // A tracked key ends the press whatever the modifiers are now, which covers letting go of the
    // modifier before the main key.
    if (!recordingHotkeyKeyTracker_.releaseIfTracked(keyCode)) {
        if (keyCode != recording.keyCode) {
            return false;
        }
        // An untracked release of the recording key with other modifiers counts only while
        // recording, so that it can still end one.
        if (((recording.modifiers ^ flags) & relevantModifierMask) != 0 && !isRecording) {
            return false;
        }
    }
    post([this] { interaction_.keyUp(); });
    return true;
}

void HotkeyService::handleCGFlagsChanged(quint16 keyCode, quint64 flags) {
    const auto snapshot = routing();
    if (ShortcutCaptureState::isCapturing() || snapshot->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    // When the hotkey is itself a modifier, going down and coming up both arrive as flag changes,
    // so the state is read from the flags and both are reported.
    if (keyCode == recording.keyCode && isSupportedModifierOnlyKey(keyCode)) {
        const bool isDown =
            AppStoreHotkeyTranslation::isStandaloneModifierDown(keyCode, flags).value_or(false);
        post([this, isDown] { interaction_.handleStandaloneModifierFlagsChanged(isDown); });
        return;
    }
    // Keeps the required modifiers that are no longer held: 0110 required and 0100 held gives
    // 0010. Additional modifiers leave no bit here and so end nothing.
    const quint64 missing = recording.modifiers & relevantModifierMask & ~flags;
    if (missing != 0 && isRecordingAtomic_.load()) {
        post([this] {
            // The interaction state belongs to the main thread, so it is read inside the posted
            // work and reflects the moment that work runs.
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

bool HotkeyService::handleHotkeyDown(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    qCDebug(hotkeyRoutingLog, "keyDown: code=%hu mods=%llu configured=%hu/%llu", event.keyCode,
            static_cast<unsigned long long>(event.modifierFlags), recording.keyCode,
            static_cast<unsigned long long>(recording.modifiers));
    const auto required = AppStoreHotkeyTranslation::requiredModifierRaw(recording.keyCode);
    // Noted before Escape and the shortcuts are tested, so the held modifier learns of the key
    // whichever rule then consumes it.
    if (interaction_.modifierPlanner().isPressed && required &&
        (event.modifierFlags & static_cast<quint64>(*required)) != 0) {
        interaction_.noteRegularKeyDuringStandaloneModifierHold();
    }
    // Asks the recording actions directly instead of the atomic flags, which is possible because
    // this handler runs on the main thread.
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
    recordingHotkeyKeyTracker_.track(event.keyCode);
    interaction_.keyDown(false);
    return true;
}

bool HotkeyService::handleHotkeyUp(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto snapshot = routing();
    if (snapshot->shouldConsumeShortcutWhileOnboarding(event.keyCode, event.modifierFlags)) {
        return true;
    }
    const ShortcutConfiguration recording = snapshot->recordingConfig();
    if (!recordingHotkeyKeyTracker_.releaseIfTracked(event.keyCode)) {
        if (event.keyCode != recording.keyCode) {
            return false;
        }
        // Wider than the flag used in handleCGHotkeyUp(): push-to-talk that has begun or an active
        // modifier hold also counts, so the release gets through before a recording is reported
        // active.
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
    // With no answer from the translation, as for a key that is not a standalone modifier, control
    // falls through to the missing-modifier test.
    if (event.keyCode == recording.keyCode) {
        if (const auto isDown = AppStoreHotkeyTranslation::isStandaloneModifierDown(
                event.keyCode, event.modifierFlags)) {
            interaction_.handleStandaloneModifierFlagsChanged(*isDown);
            return;
        }
    }
    // Only push-to-talk or a modifier hold ends when a modifier is let go; a recording started by
    // toggling carries on.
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
