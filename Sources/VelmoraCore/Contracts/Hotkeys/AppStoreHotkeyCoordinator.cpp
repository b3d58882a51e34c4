/*
 * Builds the list of shortcuts to request from the desktop and turns its later signals back into
 * press, release, cancel and chord callbacks. registerHotkeys() resets the state, then stores the
 * recording id and the accepted chords that activated() and deactivated() compare incoming ids
 * against. Before it has run, and again after unregister(), both signal handlers return without
 * calling anything. watchCancelKeyIn() can switch cancelling on or off between registrations
 * without touching the stored ids.
 */
#include "AppStoreHotkeyCoordinator.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

constexpr quint16 escapeKeyCode = 53;
const QString chordIdPrefix = QStringLiteral("dantrel-chord-");

bool isEscape(const GlobalHotkeyChord& chord) {
    return chord.keyCode == escapeKeyCode;
}

} // namespace

AppStoreHotkeyCoordinator::AppStoreHotkeyCoordinator(Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {}

AppStoreHotkeyCoordinator::Registration
AppStoreHotkeyCoordinator::registerHotkeys(const PortalShortcutBinding& binding,
                                           const std::vector<GlobalHotkeyChord>& otherChords,
                                           const DescribeChord& describe) {
    // Must come first: chords_ is appended to below, so chords left from an earlier registration
    // would be taken for duplicates and skipped.
    unregister();
    registered_ = true;
    // Must follow unregister(), which clears cancels_. It looks at the whole list, so Escape
    // counts even when its chord is skipped below.
    watchCancelKeyIn(otherChords);
    Registration registration;
    // A refused binding leaves the recording id empty, and both signal handlers test for that
    // before comparing.
    if (binding.isRefused()) {
        registration.refusal = binding.refusal;
    } else {
        recordingShortcutId_ = recordingShortcutIdOf(binding.trigger);
        registration.shortcuts.push_back(
            {recordingShortcutId_, recordingShortcutDescription, binding.trigger});
    }
    registration.shortcuts.push_back({cancelShortcutId, cancelShortcutDescription, QString()});
    for (const GlobalHotkeyChord& chord : otherChords) {
        const std::optional<QString> trigger =
            PortalShortcutBinding::triggerOf(chord.keyCode, qint64(chord.modifiers));
        // Compared as trigger text, because that is what the binding holds; a match is skipped so
        // one trigger is not requested under two ids.
        const bool isRecordingChord =
            !binding.isRefused() && trigger && *trigger == binding.trigger;
        if (!trigger || chord.anyModifiers || isRecordingChord ||
            std::find(chords_.begin(), chords_.end(), chord) != chords_.end()) {
            continue;
        }
        chords_.push_back(chord);
        const QString description = describe ? describe(chord) : QString();
        registration.shortcuts.push_back(
            {chordShortcutId(chord), description.isEmpty() ? chordShortcutDescription : description,
             *trigger});
    }
    return registration;
}

void AppStoreHotkeyCoordinator::unregister() {
    // A hotkey held down at this point gets no onReleased later, since its down state is forgotten
    // here.
    registered_ = false;
    recordingShortcutId_.clear();
    chords_.clear();
    cancels_ = false;
    hotkeyDown_ = false;
}

void AppStoreHotkeyCoordinator::watchCancelKeyIn(const std::vector<GlobalHotkeyChord>& chords) {
    cancels_ = std::any_of(chords.begin(), chords.end(), isEscape);
}

void AppStoreHotkeyCoordinator::activated(const QString& shortcutId, std::uint64_t timestampMs) {
    if (!registered_) {
        return;
    }
    if (shortcutId == cancelShortcutId) {
        // Bound for the program's life; it counts only while a recording
        // runs, as Escape does on the key grab.
        if (cancels_ && callbacks_.onCancel) {
            callbacks_.onCancel();
        }
        return;
    }
    if (!recordingShortcutId_.isEmpty() && shortcutId == recordingShortcutId_) {
        // exchange() returns the old state: false on the first press, true on a second press
        // before a release.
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
    // A release counts only after a press, so onReleased runs at most once for each time the
    // hotkey goes down.
    if (!registered_ || recordingShortcutId_.isEmpty() || shortcutId != recordingShortcutId_ ||
        !hotkeyDown_) {
        return;
    }
    hotkeyDown_ = false;
    if (callbacks_.onReleased) {
        callbacks_.onReleased(timestampMs);
    }
}

QString AppStoreHotkeyCoordinator::recordingShortcutIdOf(const QString& trigger) {
    // Letters, digits, '-' and '_' only: "CTRL+ALT+d" gives "...-CTRL-ALT-d".
    // Built here, not from a static: ids may be made during static start-up.
    QString id = QStringLiteral("dantrel-recording-hotkey-") + trigger;
    std::replace(id.begin(), id.end(), QChar(u'+'), QChar(u'-'));
    return id;
}

QString AppStoreHotkeyCoordinator::chordShortcutId(const GlobalHotkeyChord& chord) {
    // The dash keeps the two numbers apart: key code 1 with modifiers 23 ends in "1-23", key code
    // 12 with modifiers 3 in "12-3".
    return chordIdPrefix + QString::number(chord.keyCode) + u'-' + QString::number(chord.modifiers);
}

std::optional<GlobalHotkeyChord>
AppStoreHotkeyCoordinator::boundChord(const QString& shortcutId) const {
    // Ids are rebuilt and compared rather than parsed, so only chords accepted at registration can
    // match.
    const auto found = std::find_if(chords_.begin(), chords_.end(), [&](const auto& chord) {
        return chordShortcutId(chord) == shortcutId;
    });
    if (found == chords_.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace velmora
