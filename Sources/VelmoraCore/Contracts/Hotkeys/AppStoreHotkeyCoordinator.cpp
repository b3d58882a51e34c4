#include "AppStoreHotkeyCoordinator.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

constexpr qint64 escapeKeyCode = 53;
const QString chordIdPrefix = QStringLiteral("dantrel-chord-");

} // namespace

AppStoreHotkeyCoordinator::AppStoreHotkeyCoordinator(Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {}

AppStoreHotkeyCoordinator::Registration
AppStoreHotkeyCoordinator::registerHotkeys(const PortalShortcutBinding& binding,
                                           const std::vector<GlobalHotkeyChord>& otherChords) {
    unregister();
    registered_ = true;
    Registration registration;
    if (binding.isRefused()) {
        registration.refusal = binding.refusal;
    } else {
        recordingHotkeyBound_ = true;
        registration.shortcuts.push_back(
            {recordingShortcutId, recordingShortcutDescription, binding.trigger});
    }
    for (const GlobalHotkeyChord& chord : otherChords) {
        const std::optional<QString> trigger =
            PortalShortcutBinding::triggerOf(chord.keyCode, qint64(chord.modifiers));
        const bool isRecordingChord =
            !binding.isRefused() && trigger && *trigger == binding.trigger;
        if (!trigger || chord.anyModifiers || isRecordingChord ||
            std::find(chords_.begin(), chords_.end(), chord) != chords_.end()) {
            continue;
        }
        chords_.push_back(chord);
        registration.shortcuts.push_back(
            {chordShortcutId(chord), chordShortcutDescription, *trigger});
    }
    return registration;
}

void AppStoreHotkeyCoordinator::unregister() {
    registered_ = false;
    recordingHotkeyBound_ = false;
    chords_.clear();
    hotkeyDown_ = false;
}

std::vector<GlobalShortcutRequest>
AppStoreHotkeyCoordinator::cancelShortcuts(bool isRecordingOrProcessing) {
    if (!isRecordingOrProcessing) {
        return {};
    }
    return {{cancelShortcutId, cancelShortcutDescription,
             PortalShortcutBinding::triggerOf(escapeKeyCode, 0).value_or(QString())}};
}

void AppStoreHotkeyCoordinator::activated(const QString& shortcutId, std::uint64_t timestampMs) {
    if (shortcutId == cancelShortcutId) {
        // Bound in a session of its own, only while a recording runs.
        if (callbacks_.onCancel) {
            callbacks_.onCancel();
        }
        return;
    }
    if (!registered_) {
        return;
    }
    if (shortcutId == recordingShortcutId && recordingHotkeyBound_) {
        const bool isRepeat = std::exchange(hotkeyDown_, true);
        if (callbacks_.onPressed) {
            callbacks_.onPressed(timestampMs, isRepeat);
        }
        return;
    }
    if (const std::optional<GlobalHotkeyChord> chord = boundChord(shortcutId)) {
        if (callbacks_.onShortcut) {
            callbacks_.onShortcut(*chord);
        }
    }
}

void AppStoreHotkeyCoordinator::deactivated(const QString& shortcutId, std::uint64_t timestampMs) {
    if (!registered_ || shortcutId != recordingShortcutId || !hotkeyDown_) {
        return;
    }
    hotkeyDown_ = false;
    if (callbacks_.onReleased) {
        callbacks_.onReleased(timestampMs);
    }
}

QString AppStoreHotkeyCoordinator::chordShortcutId(const GlobalHotkeyChord& chord) {
    return chordIdPrefix + QString::number(chord.keyCode) + u'-' + QString::number(chord.modifiers);
}

std::optional<GlobalHotkeyChord>
AppStoreHotkeyCoordinator::boundChord(const QString& shortcutId) const {
    const auto found = std::find_if(chords_.begin(), chords_.end(), [&](const auto& chord) {
        return chordShortcutId(chord) == shortcutId;
    });
    if (found == chords_.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace velmora
