#pragma once

#include <QString>

namespace velmora {

// What a small floating window (the recording pill) tells the window
// manager before each time it is mapped: it is a notification (a utility
// window to a manager without notifications) that never takes the input
// focus, sits above ordinary windows, stays on every desktop and keeps out of
// the taskbar and the pager. Also answers whether a
// compositing manager runs, without which translucent windows show black
// where they should be clear.
class X11FloatingWindowHints {
public:
    X11FloatingWindowHints() = delete;

    // Sets the properties on `window` (an X window id), keeping the states
    // it carries already. False without a display or when the server
    // refused a request.
    static bool apply(unsigned long window, const QString& displayName = {});
    // Whether some client owns _NET_WM_CM_S<n> for the default screen.
    static bool hasCompositor(const QString& displayName = {});
};

} // namespace velmora
