/*
 * Drives an X server over one Xlib connection: it creates windows, writes properties on them and
 * reads back what a window manager publishes on the root window. Text goes out as bytes, while
 * numbers, atoms and window ids share one 32-bit path; map() combines these setters to declare a
 * window before showing it. The setters, map() and destroy() end in a sync, so another connection
 * that looks afterwards finds their effect. isOpen() must hold before windows are made, since the
 * methods hand the connection straight to Xlib.
 */
#include "X11TestWindows.h"

#include "EventLoopWait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace dantrel::test {
namespace {

// Null for unset makes map() leave the property off the window altogether, which is different from
// declaring the normal type.
const char* typeAtomName(X11TestWindows::Type type) {
    switch (type) {
    case X11TestWindows::Type::normal:
        return "_NET_WM_WINDOW_TYPE_NORMAL";
    case X11TestWindows::Type::dialog:
        return "_NET_WM_WINDOW_TYPE_DIALOG";
    case X11TestWindows::Type::dock:
        return "_NET_WM_WINDOW_TYPE_DOCK";
    case X11TestWindows::Type::unset:
        break;
    }
    return nullptr;
}

} // namespace

X11TestWindows::X11TestWindows(const QString& displayName)
    : display_(XOpenDisplay(displayName.toLocal8Bit().constData())) {}

X11TestWindows::~X11TestWindows() {
    // XOpenDisplay() gives null when the server can't be reached, and XCloseDisplay() must not be
    // called with that.
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

unsigned long X11TestWindows::rootWindow() const {
    return DefaultRootWindow(display_);
}

unsigned long X11TestWindows::atom(const char* name) const {
    // False lets the server create a name it doesn't know yet, so a property can be written or
    // looked up before another client has used its name.
    return XInternAtom(display_, name, False);
}

unsigned long X11TestWindows::makeWindow() const {
    // The id is allocated on the client side and nothing is flushed here: the request may still
    // wait in Xlib's buffer until a later call syncs.
    return XCreateSimpleWindow(display_, rootWindow(), 0, 0, 40, 30, 0, 0, 0);
}

unsigned long X11TestWindows::map(const Declaration& declaration) const {
    const Window window = makeWindow();
    setClass(window, declaration.instance, declaration.className);
    if (declaration.applicationId) {
        setText(window, "_GTK_APPLICATION_ID", "UTF8_STRING", *declaration.applicationId);
    }
    if (const char* type = typeAtomName(declaration.type)) {
        setAtoms(window, "_NET_WM_WINDOW_TYPE", {type});
    }
    if (declaration.skipTaskbar) {
        setAtoms(window, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR"});
    }
    if (declaration.processIdentifier) {
        setNumber(window, "_NET_WM_PID", "CARDINAL",
                  static_cast<unsigned long>(*declaration.processIdentifier));
    }
    if (!declaration.title.isEmpty()) {
        setText(window, "_NET_WM_NAME", "UTF8_STRING", declaration.title);
    }
    // Mapping comes after the properties because a window manager reads them when it handles the
    // map request; set later, they could miss its decision about the window.
    XMapWindow(display_, window);
    sync();
    return window;
}

void X11TestWindows::destroy(unsigned long window) const {
    XDestroyWindow(display_, window);
    sync();
}

void X11TestWindows::setText(unsigned long window, const char* property, const char* type,
                             const QByteArray& value) const {
    // Format 8 counts bytes, and size() leaves out the terminating null, so the property holds
    // just the text.
    XChangeProperty(display_, window, atom(property), atom(type), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.constData()),
                    static_cast<int>(value.size()));
    sync();
}

void X11TestWindows::setNumbers(unsigned long window, const char* property, const char* type,
                                const QList<unsigned long>& values) const {
    // For format 32 Xlib reads an array of longs, 64 bits wide on 64-bit Linux, and sends 32 bits
    // of each. The list must therefore hold unsigned long, and the length is a count of items: two
    // atoms give 2, not 8 or 16.
    XChangeProperty(display_, window, atom(property), atom(type), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.constData()),
                    static_cast<int>(values.size()));
    sync();
}

void X11TestWindows::setNumber(unsigned long window, const char* property, const char* type,
                               unsigned long value) const {
    setNumbers(window, property, type, {value});
}

void X11TestWindows::setAtoms(unsigned long window, const char* property,
                              const QList<QByteArray>& names) const {
    QList<unsigned long> atoms;
    for (const QByteArray& name : names) {
        atoms.append(atom(name.constData()));
    }
    setNumbers(window, property, "ATOM", atoms);
}

void X11TestWindows::setClass(unsigned long window, const QByteArray& instance,
                              const QByteArray& className) const {
    // XClassHint has non-const members, but XSetClassHint() just reads the two strings, so the
    // casts don't lead to a write.
    XClassHint hint{const_cast<char*>(instance.constData()),
                    const_cast<char*>(className.constData())};
    XSetClassHint(display_, window, &hint);
    sync();
}

void X11TestWindows::activate(unsigned long window) const {
    setNumber(rootWindow(), "_NET_ACTIVE_WINDOW", "WINDOW", window);
}

void X11TestWindows::requestActivation(unsigned long window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    // This names the window to activate; the event itself is sent to the root window, where the
    // manager listens.
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    sync();
}

namespace {

// Reads a window-valued property of the root. A missing property comes back with format 0 and one
// of another type with no items, so both give an empty list, as a failed request does.
QList<unsigned long> windowList(Display* display, Window root, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 65536, False, XA_WINDOW, &type, &format,
                           &items, &remaining, &data) != Success) {
        return {};
    }
    // Xlib allocates the data, so XFree() has to release it on the early return below too; the
    // list returned is a copy.
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (format != 32 || data == nullptr) {
        return {};
    }
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    return QList<unsigned long>(windows, windows + items);
}

} // namespace

QList<unsigned long> X11TestWindows::clientList() const {
    return windowList(display_, rootWindow(), atom("_NET_CLIENT_LIST"));
}

bool X11TestWindows::hasWindowManager() const {
    return !windowList(display_, rootWindow(), atom("_NET_SUPPORTING_WM_CHECK")).isEmpty();
}

bool X11TestWindows::waitForWindowManager(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto remaining = [&deadline] {
        // Clamped at zero, since a deadline that has passed would otherwise give a negative wait.
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    if (!runEventLoopUntil([this] { return hasWindowManager(); }, remaining())) {
        return false;
    }
    // A fresh probe is mapped per round, because a map request the manager dropped is not repeated
    // by waiting longer. With 2500 ms left, unanswered probes wait about 1000, 1000 and 500 ms
    // before the result is false.
    while (remaining().count() > 0) {
        Declaration probe;
        probe.instance = "probe";
        probe.className = "Probe";
        const unsigned long window = map(probe);
        const bool managed =
            runEventLoopUntil([&] { return clientList().contains(window); },
                              std::min(remaining(), std::chrono::milliseconds(1000)));
        destroy(window);
        if (managed) {
            // The manager learns of the destruction on its own time; waiting here keeps the probe
            // out of the client lists that callers read next.
            return runEventLoopUntil([&] { return !clientList().contains(window); }, remaining());
        }
    }
    return false;
}

unsigned long X11TestWindows::activeWindow() const {
    const QList<unsigned long> active =
        windowList(display_, rootWindow(), atom("_NET_ACTIVE_WINDOW"));
    // value(0) gives 0 for an empty list, so an unset property and a published 0 read the same.
    return active.value(0);
}

void X11TestWindows::sync() const {
    XSync(display_, False);
}

} // namespace dantrel::test
