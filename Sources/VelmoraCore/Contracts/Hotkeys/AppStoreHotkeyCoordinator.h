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
// It says what to bind, all at once: the recording hotkey in the portal's
// trigger syntax, "Cancel dictation" with no trigger of its own (the user
// may give it one in the desktop's settings; Escape cannot be taken from
// every app while nothing records), and the program's other global chords
// (command mode, workflows, workspaces, modes) alongside, each described in
// the user's words. A shortcut's id names the trigger the program asked
// for, so a hotkey changed in the program's settings is a new shortcut to
// the desktop, and an unchanged one is the binding the desktop keeps.
//
// It turns the desktop's Activated and Deactivated of those shortcuts into
// what key-down and key-up would have been: the recording hotkey's presses
// (a second Activated before a Deactivated counts as a repeat) and releases
// with the desktop's timestamps, which feed the interaction planner under
// the hotkey's behaviour, so toggle, push-to-talk and double tap work as
// with keys; "Cancel dictation" cancels while the watched chords include
// Escape (a recording runs) and is dropped otherwise; another chord's
// Activated runs its shortcut. Pure logic, main thread only.
class AppStoreHotkeyCoordinator {
public:
    // The shortcut ids the program binds: the recording hotkey's is
    // recordingShortcutIdOf() its trigger, another chord's chordShortcutId()
    // of it.
    static inline const QString cancelShortcutId = QStringLiteral("dantrel-cancel-dictation");
    static inline const QString recordingShortcutDescription =
        QStringLiteral("Start and stop dictation");
    static inline const QString cancelShortcutDescription = QStringLiteral("Cancel dictation");
    static inline const QString commandModeShortcutDescription = QStringLiteral("Command mode");
    // A chord nothing describes.
    static inline const QString chordShortcutDescription = QStringLiteral("Dantrel shortcut");

    // What a watched chord does, in the user's words; empty when unknown.
    using DescribeChord = std::function<QString(const GlobalHotkeyChord& chord)>;

    struct Callbacks {
        // The recording hotkey went down (isRepeat: it was down already) or
        // up, at the desktop's time in milliseconds.
        std::function<void(std::uint64_t timestampMs, bool isRepeat)> onPressed;
        std::function<void(std::uint64_t timestampMs)> onReleased;
        // "Cancel dictation" while a recording runs.
        std::function<void()> onCancel;
        // Another bound chord: route it as that chord's key press.
        std::function<void(const GlobalHotkeyChord& chord)> onShortcut;
    };

    // What register() asks the desktop to bind, or why it cannot.
    struct Registration {
        std::vector<GlobalShortcutRequest> shortcuts;
        // Empty when the recording hotkey can be bound; otherwise the
        // reason its binding gives, and `shortcuts` holds only the others.
        QString refusal;

        bool operator==(const Registration&) const = default;
    };

    explicit AppStoreHotkeyCoordinator(Callbacks callbacks);

    // Registers the recording hotkey as `binding` gives it, "Cancel
    // dictation", and the other global chords (those the portal has no name
    // for, and those with any modifiers, are left out), replacing any
    // earlier registration; the hotkey counts as up. `describe` names the
    // other chords.
    Registration registerHotkeys(const PortalShortcutBinding& binding,
                                 const std::vector<GlobalHotkeyChord>& otherChords,
                                 const DescribeChord& describe = {});
    // Forgets the registration: later events are ignored until the next.
    void unregister();
    bool isRegistered() const { return registered_; }

    // Whether "Cancel dictation" cancels from now on: while `chords` (the
    // chords watched now) include Escape.
    void watchCancelKeyIn(const std::vector<GlobalHotkeyChord>& chords);
    bool cancels() const { return cancels_; }

    // The desktop's signals for one of the bound shortcuts.
    void activated(const QString& shortcutId, std::uint64_t timestampMs);
    void deactivated(const QString& shortcutId, std::uint64_t timestampMs);

    bool isHotkeyDown() const { return hotkeyDown_; }
    // The recording hotkey's id in the registration; empty when it is not
    // registered.
    const QString& recordingShortcutId() const { return recordingShortcutId_; }

    static QString recordingShortcutIdOf(const QString& trigger);
    static QString chordShortcutId(const GlobalHotkeyChord& chord);

private:
    std::optional<GlobalHotkeyChord> boundChord(const QString& shortcutId) const;

    const Callbacks callbacks_;
    bool registered_ = false;
    QString recordingShortcutId_;
    std::vector<GlobalHotkeyChord> chords_;
    bool cancels_ = false;
    bool hotkeyDown_ = false;
};

} // namespace velmora
