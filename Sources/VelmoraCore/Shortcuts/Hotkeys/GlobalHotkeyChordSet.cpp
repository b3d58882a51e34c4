/*
 * Builds a duplicate-free chord list from the routing coordinator's two configured shortcuts, the
 * three shortcut maps saved in the defaults, and Escape when the caller reports a recording or
 * processing. Every chord goes through add(), so the list keeps the order of first appearance.
 * Nothing is kept between calls: the saved maps are read and decoded again each time.
 */
#include "GlobalHotkeyChordSet.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventRouter.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <algorithm>
#include <limits>

namespace velmora::GlobalHotkeyChordSet {
namespace {

void add(std::vector<GlobalHotkeyChord>& chords, GlobalHotkeyChord chord) {
    if (std::find(chords.begin(), chords.end(), chord) == chords.end()) {
        chords.push_back(chord);
    }
}

void addStored(std::vector<GlobalHotkeyChord>& chords, const UserDefaultsStore& defaults,
               QLatin1StringView key) {
    const std::optional<QByteArray> data = defaults.data(QString(key));
    if (!data) {
        return;
    }
    ModeShortcutMap shortcuts;
    try {
        // A map that fails to decode contributes nothing, but chords already collected from other
        // sources stay in the list.
        shortcuts = decodeModeShortcutMap(*data);
    } catch (const JsonReadError&) {
        return;
    }
    for (const ModeShortcut& shortcut : std::as_const(shortcuts)) {
        // The range is checked before the cast because narrowing to 16 bits wraps: 65589 would
        // become 53 and claim a different key.
        if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<quint16>::max()) {
            continue;
        }
        add(chords, {static_cast<quint16>(shortcut.keyCode),
                     ShortcutStoreLookup::normalizedModifiers(shortcut.modifierFlags)});
    }
}

} // namespace

std::vector<GlobalHotkeyChord> current(const AppHotkeyShortcutRoutingCoordinator& coordinator,
                                       const UserDefaultsStore& defaults,
                                       bool isRecordingOrProcessing) {
    std::vector<GlobalHotkeyChord> chords;
    const ShortcutConfiguration recording = coordinator.recordingConfig();
    // The key code alone decides this, whatever modifiers are configured; the command chord below
    // is added without such a test.
    if (!AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(recording.keyCode)) {
        add(chords,
            {recording.keyCode, ShortcutStoreLookup::normalizedModifiers(recording.modifiers)});
    }
    const ShortcutConfiguration command = coordinator.commandModeConfig();
    add(chords, {command.keyCode, ShortcutStoreLookup::normalizedModifiers(command.modifiers)});
    addStored(chords, defaults, AppPreferencesKeys::workflowShortcuts);
    addStored(chords, defaults, AppPreferencesKeys::workspaceShortcuts);
    addStored(chords, defaults, AppPreferencesKeys::modeShortcuts);
    if (isRecordingOrProcessing) {
        add(chords, {AppHotkeyEventRouter::escapeKeyCode, 0, true});
    }
    return chords;
}

} // namespace velmora::GlobalHotkeyChordSet
