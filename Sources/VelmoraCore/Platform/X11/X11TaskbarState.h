#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Whether a window of the program has an entry in the taskbar: the
// _NET_WM_STATE_SKIP_TASKBAR state of EWMH. A window that is not mapped
// carries the state as its own property, which the window manager reads when
// it maps the window; a mapped one asks the window manager to change it.
class X11TaskbarState {
public:
    X11TaskbarState() = delete;

    // False without a display or when the server refused a request.
    static bool setSkipsTaskbar(unsigned long window, bool skips, const QString& displayName = {});
    // The state as the window's property has it now; none without a
    // display or a window.
    static std::optional<bool> skipsTaskbar(unsigned long window, const QString& displayName = {});
};

} // namespace velmora
