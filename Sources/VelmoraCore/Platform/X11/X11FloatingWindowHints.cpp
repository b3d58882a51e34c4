#include "X11FloatingWindowHints.h"

#include "X11Display.h"
#include "X11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iterator>
#include <vector>

namespace velmora {

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

} // namespace

bool X11FloatingWindowHints::apply(unsigned long window, const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen() || window == 0) {
        return false;
    }
    Display* display = connection.get();
    // A window manager takes the first type it knows: a notification where
    // that type is known; a utility window where it is not, which a tiling
    // window manager (sway, i3, Hyprland's Xwayland) floats instead of
    // tiling it beside the user's windows.
    const Atom types[] = {atom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                          atom(display, "_NET_WM_WINDOW_TYPE_UTILITY")};
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(types),
                    static_cast<int>(std::size(types)));
    // Added to what the window carries: the toolkit keeps its own states
    // there, and the window manager drops them all when the window is
    // withdrawn, so they are set again before every map.
    if (!X11WindowState(display, window)
             .change({atom(display, "_NET_WM_STATE_STICKY"), atom(display, "_NET_WM_STATE_ABOVE"),
                      atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                      atom(display, "_NET_WM_STATE_SKIP_PAGER")},
                     true)) {
        return false;
    }
    // Every desktop.
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    XChangeProperty(display, window, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
    // Without WM_TAKE_FOCUS the window is in the "no input" model: a click on
    // it leaves the focus where it was. With it, some window managers hand the
    // focus over on a click and then give it to nothing when we ignore it.
    Atom* protocols = nullptr;
    int protocolCount = 0;
    if (XGetWMProtocols(display, window, &protocols, &protocolCount) != 0) {
        const Atom takeFocus = atom(display, "WM_TAKE_FOCUS");
        std::vector<Atom> kept;
        for (int index = 0; index < protocolCount; ++index) {
            if (protocols[index] != takeFocus) {
                kept.push_back(protocols[index]);
            }
        }
        XFree(protocols);
        XSetWMProtocols(display, window, kept.data(), static_cast<int>(kept.size()));
    }
    XSync(display, False);
    return !connection.takeError();
}

bool X11FloatingWindowHints::hasCompositor(const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen()) {
        return false;
    }
    Display* display = connection.get();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, atom(display, name.constData())) != None;
}

} // namespace velmora
