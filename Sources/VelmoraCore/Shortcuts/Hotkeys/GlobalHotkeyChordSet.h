#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/GlobalHotkeyChord.h"

#include <vector>

namespace velmora {

class UserDefaultsStore;

// The chords the global hotkey owns: the recording hotkey (unless it is a
// modifier key used alone, which is only observed), the command-mode chord,
// every stored workflow, workspace and mode chord, and Escape with any
// modifiers while a recording starts, runs, pauses or processes. Stored
// chords that do not decode or whose key code is out of range are left out.
namespace GlobalHotkeyChordSet {

std::vector<GlobalHotkeyChord> current(const AppHotkeyShortcutRoutingCoordinator& coordinator,
                                       const UserDefaultsStore& defaults,
                                       bool isRecordingOrProcessing);

} // namespace GlobalHotkeyChordSet
} // namespace velmora
