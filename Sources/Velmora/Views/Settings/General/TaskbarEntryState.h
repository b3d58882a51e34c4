#pragma once

#include <functional>

namespace velmora {

// What the shell tells the settings about the windows' taskbar entry, so
// that "Show taskbar icon" reads what the taskbar shows: the shell also
// keeps the entry while a window is open, and always when there is no tray
// icon to come back from. Empty members leave the switch to the stored
// setting alone.
struct TaskbarEntryState {
    // Whether the windows have a taskbar entry now.
    std::function<bool()> isShown;
    // Whether the shell keeps the entry whatever the setting says.
    std::function<bool()> isKept;
    // Stores the choice of "Show taskbar icon" and applies it to the
    // windows now.
    std::function<void(bool show)> choose;
};

} // namespace velmora
