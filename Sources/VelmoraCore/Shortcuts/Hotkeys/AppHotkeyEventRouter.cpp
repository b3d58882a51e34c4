/*
 * Sorts each key event through a fixed chain of checks: chord capture, Escape, onboarding,
 * shortcut chords and last the recording hotkey, where the first check that applies decides. Both
 * handler families end in the same few methods, recordingKeyDown, recordingKeyUp and
 * cancelFromEscape; the grab side reaches them through post, the monitor side calls them directly.
 * They share store_ for the configured chords and keyTracker_ for the hotkey press that still
 * awaits its release. The grab side reads the recording state from two atomics, which
 * setRecordingFlags must keep current, while the monitor side asks operations_ for the live state.
 */
#include "AppHotkeyEventRouter.h"

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyCoordinator.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

namespace velmora {
namespace {

// The interaction coordinator logs under the same category name, so one filter rule covers both.
Q_LOGGING_CATEGORY(hotkeyRoutingLog, "com.dantrel.AppDelegate")

using ShortcutStoreLookup::normalizedModifiers;
using ShortcutStoreLookup::relevantModifierMask;

void postToApplication(std::function<void()> work) {
    // Queued even when called on the main thread, so the work never runs inside the caller. Calls
    // queued to the same object run in the order they were posted, which keeps a press ahead of
    // its release.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool isSupportedModifierOnlyKey(quint16 keyCode) {
    return AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(keyCode);
}

} // namespace

// The first snapshot is made from operations_, not from the parameter, which has been moved from
// by then. This relies on operations_ being declared before store_.
AppHotkeyEventRouter::AppHotkeyEventRouter(Operations operations,
                                           AppHotkeyInteractionCoordinator& interaction,
                                           StandaloneModifierHotkeyCoordinator& standalone)
    : operations_(std::move(operations))
    , interaction_(interaction)
    , standalone_(standalone)
    , store_(operations_.makeCoordinator()) {}

AppHotkeyEventRouter::~AppHotkeyEventRouter() = default;

void AppHotkeyEventRouter::refreshShortcutRoutingCoordinator() {
    store_.replace(operations_.makeCoordinator());
    // After a change of chords the release of the old key must not count as the end of a hotkey
    // press.
    keyTracker_.clear();
}

void AppHotkeyEventRouter::setOnboardingVisible(bool visible) {
    store_.setOnboardingVisible(visible);
}

void AppHotkeyEventRouter::setRecordingFlags(bool isRecording, bool isRecordingOrProcessing) {
    // The grab handlers cannot ask operations_ for this state, since those calls belong to the
    // main thread, so it is copied here for them.
    isRecordingAtomic_.store(isRecording);
    isRecordingOrProcessingAtomic_.store(isRecordingOrProcessing);
}

void AppHotkeyEventRouter::post(std::function<void()> work) {
    // A weak reference does not prolong the router's life. The test happens when the work runs,
    // and as destruction is on the main thread too, the router cannot go between the test and the
    // work.
    const std::weak_ptr<int> alive = lifetime_;
    auto guarded = [alive, work = std::move(work)] {
        if (alive.lock()) {
            work();
        }
    };
    if (operations_.postToMain) {
        operations_.postToMain(std::move(guarded));
    } else {
        postToApplication(std::move(guarded));
    }
}

bool AppHotkeyEventRouter::modifierOnlyHotkeyIsDown(quint16 recordingKeyCode, quint64 flags) const {
    // A hotkey on an ordinary key answers false here, whatever modifiers are held.
    return isSupportedModifierOnlyKey(recordingKeyCode) &&
           AppStoreHotkeyTranslation::isStandaloneModifierDown(recordingKeyCode, flags)
               .value_or(false);
}

void AppHotkeyEventRouter::cancelFromEscape() {
    // The hold state goes before the recording is cancelled. reset also drops a pending
    // push-to-talk start, which could otherwise begin a new recording just after the cancel.
    keyTracker_.clear();
    interaction_.reset();
    operations_.cancelRecording();
}

void AppHotkeyEventRouter::recordingKeyDown() {
    interaction_.keyDown(false);
}

void AppHotkeyEventRouter::recordingKeyUp() {
    interaction_.keyUp();
}

bool AppHotkeyEventRouter::handleGrabbedKeyDown(quint16 keyCode, quint64 flags, bool isRepeat) {
    // While a chord is captured the press passes on unswallowed, so the field that records it can
    // see it.
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    if (keyCode == escapeKeyCode) {
        // With nothing to cancel, Escape goes on to the focused program. Either way it is settled
        // here and is never matched against a chord.
        if (!isRecordingOrProcessingAtomic_.load()) {
            return false;
        }
        post([this] { cancelFromEscape(); });
        return true;
    }
    const auto coordinator = store_.coordinator();
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    // Done ahead of the returns below, so a key that is then swallowed as a shortcut still ends
    // the modifier hold.
    if (modifierOnlyHotkeyIsDown(recording.keyCode, flags)) {
        post([this] { standalone_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
    const quint64 modifiers = AppHotkeyShortcutRoutingCoordinator::modifiersFromEventFlags(flags);
    if (coordinator->shouldConsumeShortcutWhileOnboarding(keyCode, modifiers)) {
        return true;
    }
    // Only the first press runs a shortcut; the repeats of a held chord skip the match.
    if (!isRepeat) {
        if (const auto match = coordinator->match(keyCode, modifiers)) {
            post([this, match = *match] { operations_.executeShortcut(match); });
            return true;
        }
    }
    // XOR leaves the modifier bits that differ and the mask drops those that do not count. Say the
    // mask is 1100 and the hotkey 0100: flags 0101 differ by 0001, masked to 0, a match; flags
    // 1100 differ by 1000, which stays, so the event is not the hotkey.
    if (keyCode != recording.keyCode ||
        ((recording.modifiers ^ flags) & relevantModifierMask) != 0) {
        return false;
    }
    // Repeats of the hotkey are swallowed, or the focused program would receive them, but the
    // planner is not told of them.
    if (isRepeat) {
        return true;
    }
    // Tracked at once and not in the posted work, so that a quick release finds the key already
    // noted.
    keyTracker_.track(keyCode);
    post([this] { recordingKeyDown(); });
    return true;
}

bool AppHotkeyEventRouter::handleGrabbedKeyUp(quint16 keyCode, quint64 flags) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto coordinator = store_.coordinator();
    if (coordinator->shouldConsumeShortcutWhileOnboarding(
            keyCode, AppHotkeyShortcutRoutingCoordinator::modifiersFromEventFlags(flags))) {
        return true;
    }
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    const bool isRecording = isRecordingAtomic_.load();
    // A tracked key is released whatever modifiers are still held. With a hotkey of Ctrl+Space,
    // letting go of Ctrl first makes the Space release arrive without Ctrl, and it must still end
    // the press.
    if (!keyTracker_.releaseIfTracked(keyCode)) {
        if (keyCode != recording.keyCode) {
            return false;
        }
        // An untracked release with other modifiers counts only during a recording, where it may
        // be the one that ends it.
        if (((recording.modifiers ^ flags) & relevantModifierMask) != 0 && !isRecording) {
            return false;
        }
    }
    post([this] { recordingKeyUp(); });
    return true;
}

void AppHotkeyEventRouter::handleGrabbedFlagsChanged(quint16 keyCode, quint64 flags) {
    const auto coordinator = store_.coordinator();
    if (ShortcutCaptureState::isCapturing() || coordinator->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    if (keyCode == recording.keyCode && isSupportedModifierOnlyKey(keyCode)) {
        const bool isDown =
            AppStoreHotkeyTranslation::isStandaloneModifierDown(keyCode, flags).value_or(false);
        // Both directions are posted, since the release matters as much as the press.
        post([this, isDown] { standalone_.handleStandaloneModifierFlagsChanged(isDown); });
        return;
    }
    // Holds the required modifiers that are no longer down. A hotkey needing bits 1100 with flags
    // 0100 gives 1000; extra modifiers in the flags never add to it.
    const quint64 missing = recording.modifiers & relevantModifierMask & ~flags;
    if (missing != 0 && isRecordingAtomic_.load()) {
        post([this] {
            // The planner belongs to the main thread, so whether a hold is running is asked there.
            // A recording that was toggled on goes on when the modifiers are let go.
            if (interaction_.planner().pushToTalkStarted ||
                interaction_.standaloneModifierHoldIsActive()) {
                interaction_.handleModifierRelease();
            }
        });
    }
}

void AppHotkeyEventRouter::handleObservedRegularKeyDown(quint16 /*keyCode*/, quint64 flags) {
    if (ShortcutCaptureState::isCapturing()) {
        return;
    }
    if (modifierOnlyHotkeyIsDown(store_.coordinator()->recordingConfig().keyCode, flags)) {
        post([this] { standalone_.noteRegularKeyDuringStandaloneModifierHold(); });
    }
}

bool AppHotkeyEventRouter::isHotkeyEvent(const HotkeyKeyEvent& event) const {
    return store_.coordinator()->isRecordingHotkey(event.keyCode, event.modifierFlags);
}

bool AppHotkeyEventRouter::handleKeyDown(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto coordinator = store_.coordinator();
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    qCDebug(hotkeyRoutingLog, "keyDown: code=%hu mods=%llu configured=%hu/%llu", event.keyCode,
            static_cast<unsigned long long>(event.modifierFlags), recording.keyCode,
            static_cast<unsigned long long>(recording.modifiers));
    const auto required = AppStoreHotkeyTranslation::requiredModifierRaw(recording.keyCode);
    // The planner must have seen the modifier go down and this event must still carry it, so a
    // stale pressed state alone does not count.
    if (standalone_.planner().isPressed && required &&
        (event.modifierFlags & static_cast<quint64>(*required)) != 0) {
        standalone_.noteRegularKeyDuringStandaloneModifierHold();
    }
    if (event.keyCode == escapeKeyCode &&
        (operations_.isActiveRecording() || operations_.isProcessing())) {
        cancelFromEscape();
        return true;
    }
    if (coordinator->shouldConsumeShortcutWhileOnboarding(event.keyCode, event.modifierFlags)) {
        return true;
    }
    if (!event.isRepeat) {
        if (const auto match = coordinator->match(event.keyCode, event.modifierFlags)) {
            operations_.executeShortcut(*match);
            return true;
        }
    }
    if (!coordinator->isRecordingHotkey(event.keyCode, event.modifierFlags)) {
        return false;
    }
    if (event.isRepeat) {
        return true;
    }
    // Set before the press is acted on; handleKeyUp then accepts the release even if the modifiers
    // have changed.
    keyTracker_.track(event.keyCode);
    recordingKeyDown();
    return true;
}

bool AppHotkeyEventRouter::handleKeyUp(const HotkeyKeyEvent& event) {
    if (ShortcutCaptureState::isCapturing()) {
        return false;
    }
    const auto coordinator = store_.coordinator();
    if (coordinator->shouldConsumeShortcutWhileOnboarding(event.keyCode, event.modifierFlags)) {
        return true;
    }
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    if (!keyTracker_.releaseIfTracked(event.keyCode)) {
        if (event.keyCode != recording.keyCode) {
            return false;
        }
        // Any running hold or recording lets a release with changed modifiers through, so that
        // push-to-talk can end.
        const bool isRecording = interaction_.planner().pushToTalkStarted ||
                                 interaction_.standaloneModifierHoldIsActive() ||
                                 operations_.isActiveRecording();
        if (normalizedModifiers(recording.modifiers) != normalizedModifiers(event.modifierFlags) &&
            !isRecording) {
            return false;
        }
    }
    recordingKeyUp();
    return true;
}

void AppHotkeyEventRouter::handleFlagsChanged(const HotkeyKeyEvent& event) {
    const auto coordinator = store_.coordinator();
    if (ShortcutCaptureState::isCapturing() || coordinator->isOnboardingVisible()) {
        return;
    }
    const ShortcutConfiguration recording = coordinator->recordingConfig();
    if (event.keyCode == recording.keyCode) {
        // No value means the key is not a standalone modifier; the event then goes on to the check
        // for missing modifiers.
        if (const auto isDown = AppStoreHotkeyTranslation::isStandaloneModifierDown(
                event.keyCode, event.modifierFlags)) {
            standalone_.handleStandaloneModifierFlagsChanged(*isDown);
            return;
        }
    }
    // Without a running hold, letting go of a modifier means nothing to the recording.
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
