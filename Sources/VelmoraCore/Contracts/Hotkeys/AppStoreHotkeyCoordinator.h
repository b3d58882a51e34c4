#pragma once

#include "GlobalHotkeyChord.h"
#include "GlobalShortcutRequest.h"
#include "PortalShortcutBinding.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// The recording hotkey as a shortcut the desktop binds for the program (the
// GlobalShortcuts portal), which takes only a regular key with modifiers.
// It says what to bind: the recording hotkey in the portal's trigger syntax,
// the program's other global chords (command mode, workflows, workspaces,
// modes) alongside, and Escape only while a recording runs, so it is never
// taken from other apps while nothing records. It turns the desktop's
// Activated and Deactivated of those shortcuts into what key-down and key-up
// would have been: the recording hotkey's presses (a second Activated
// before a Deactivated counts as a repeat) and releases with the desktop's
// timestamps, which feed the interaction planner under the hotkey's
// behaviour, so toggle, push-to-talk and double tap work as with keys; Escape's Activated cancels;
// another chord's Activated runs its shortcut. Pure logic, main thread only.
class AppStoreHotkeyCoordinator {
public:
    // The shortcut ids the program binds; another chord's id is
    // chordShortcutId() of it.
    static inline const QString recordingShortcutId = QStringLiteral("dantrel-recording-hotkey");
    static inline const QString cancelShortcutId = QStringLiteral("dantrel-cancel-recording");
    static inline const QString recordingShortcutDescription =
        QStringLiteral("Start and stop dictation");
    static inline const QString cancelShortcutDescription = QStringLiteral("Cancel the recording");
    static inline const QString chordShortcutDescription = QStringLiteral("Dantrel shortcut");

    struct Callbacks {
        // The recording hotkey went down (isRepeat: it was down already) or
        // up, at the desktop's time in milliseconds.
        std::function<void(std::uint64_t timestampMs, bool isRepeat)> onPressed;
        std::function<void(std::uint64_t timestampMs)> onReleased;
        // Escape, bound while a recording runs.
        std::function<void()> onCancel;
        // Another bound chord: route it as that chord's key press.
        std::function<void(const GlobalHotkeyChord& chord)> onShortcut;
    };

    // What register() asks the desktop to bind, or why it cannot.
    struct Registration {
        std::vector<GlobalShortcutRequest> shortcuts;
        // Empty when the recording hotkey can be bound; otherwise the
        // reason its binding gives, and `shortcuts` holds only the other
        // chords.
        QString refusal;

        bool operator==(const Registration&) const = default;
    };

    explicit AppStoreHotkeyCoordinator(Callbacks callbacks);

    // Registers the recording hotkey as `binding` gives it and the other
    // global chords (those the portal has no name for are left out),
    // replacing any earlier registration; the hotkey counts as up.
    Registration registerHotkeys(const PortalShortcutBinding& binding,
                                 const std::vector<GlobalHotkeyChord>& otherChords);
    // Forgets the registration: later events are ignored until the next.
    void unregister();
    bool isRegistered() const { return registered_; }

    // What to bind for cancelling: Escape while a recording starts, runs,
    // pauses or processes, nothing otherwise.
    static std::vector<GlobalShortcutRequest> cancelShortcuts(bool isRecordingOrProcessing);

    // The desktop's signals for one of the bound shortcuts.
    void activated(const QString& shortcutId, std::uint64_t timestampMs);
    void deactivated(const QString& shortcutId, std::uint64_t timestampMs);

    bool isHotkeyDown() const { return hotkeyDown_; }

    static QString chordShortcutId(const GlobalHotkeyChord& chord);

private:
    std::optional<GlobalHotkeyChord> boundChord(const QString& shortcutId) const;

    const Callbacks callbacks_;
    bool registered_ = false;
    bool recordingHotkeyBound_ = false;
    std::vector<GlobalHotkeyChord> chords_;
    bool hotkeyDown_ = false;
};

} // namespace velmora
