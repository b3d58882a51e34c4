/*
 * Sets and reads one state atom of a window, each call over its own short-lived connection.
 * X11WindowState does the property work; takeError is asked afterwards because X reports a refused
 * request apart from the call that made it.
 */
#include "X11TaskbarState.h"

#include "X11Display.h"
#include "X11WindowState.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace velmora {

bool X11TaskbarState::setSkipsTaskbar(unsigned long window, bool skips,
                                      const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen() || window == 0) {
        return false;
    }
    Display* display = connection.get();
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    if (!X11WindowState(display, window).change({skipTaskbar}, skips)) {
        return false;
    }
    // For a mapped window, true means the request went out without an error, not that the window
    // manager has applied it.
    return !connection.takeError();
}

std::optional<bool> X11TaskbarState::skipsTaskbar(unsigned long window,
                                                  const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen() || window == 0) {
        return std::nullopt;
    }
    Display* display = connection.get();
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const std::vector<unsigned long> atoms = X11WindowState(display, window).states();
    if (connection.takeError()) {
        // None rather than false, so a failed read is not taken for a window that shows in the
        // taskbar.
        return std::nullopt;
    }
    return std::ranges::find(atoms, skipTaskbar) != atoms.end();
}

} // namespace velmora
