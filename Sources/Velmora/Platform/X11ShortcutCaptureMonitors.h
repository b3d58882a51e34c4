#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"

#include <QString>

namespace velmora {

// The shortcut capture's monitors on X11. The global ones observe the raw
// XInput2 key events of the whole display (so a chord the window manager
// keeps for itself, such as openbox's Alt+Space, still records); the local
// ones are an event filter on the application that swallows what the
// capture claims. Modifier changes carry the flags of the modifier keys held,
// so letting go of the left Shift while the right one is down keeps Shift.
//
// A key reaches the capture once: while the global monitors are in place
// they alone report keys, and the local filter only keeps the keys of a
// capture from the program's own widgets. It goes on doing so after the
// capture for the key that ended it, until that key is released, so the
// Space of a recorded Alt+Space never presses the focused button.
// Main thread only.
class X11ShortcutCaptureMonitors {
public:
    X11ShortcutCaptureMonitors() = delete;

    // Monitors on the display named displayName ($DISPLAY when empty).
    static ShortcutCaptureMonitorCoordinator::MonitorOperations
    operations(const QString& displayName = {});
};

} // namespace velmora
