#include "X11TaskbarState.h"

#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

constexpr long netWmStateRemove = 0;
constexpr long netWmStateAdd = 1;

std::vector<Atom> stateAtoms(Display* display, Window window, Atom netWmState) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, netWmState, 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* values = reinterpret_cast<const Atom*>(data);
            atoms.assign(values, values + count);
        }
        XFree(data);
    }
    return atoms;
}

} // namespace

bool X11TaskbarState::setSkipsTaskbar(unsigned long window, bool skips,
                                      const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen() || window == 0) {
        return false;
    }
    Display* display = connection.get();
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return false;
    }
    if (attributes.map_state == IsUnmapped) {
        std::vector<Atom> atoms = stateAtoms(display, window, netWmState);
        std::erase(atoms, skipTaskbar);
        if (skips) {
            atoms.push_back(skipTaskbar);
        }
        XChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = netWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = skips ? netWmStateAdd : netWmStateRemove;
        event.xclient.data.l[1] = static_cast<long>(skipTaskbar);
        event.xclient.data.l[2] = 0;
        event.xclient.data.l[3] = 1; // a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    return !connection.takeError();
}

std::optional<bool> X11TaskbarState::skipsTaskbar(unsigned long window,
                                                  const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen() || window == 0) {
        return std::nullopt;
    }
    Display* display = connection.get();
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const std::vector<Atom> atoms = stateAtoms(display, window, netWmState);
    if (connection.takeError()) {
        return std::nullopt;
    }
    return std::ranges::find(atoms, skipTaskbar) != atoms.end();
}

} // namespace velmora
