/*
 * Finds and closes a process's windows through the properties and messages that window managers
 * share with taskbars. The constructor opens one connection, which every query uses; if it could
 * not be opened, the queries answer with an empty list or false. Windows can vanish between two
 * requests, so ofProcess() reads them while X errors are ignored, and a vanished window simply has
 * no owner.
 */
#include "X11ClientWindows.h"

#include "Support/ScopedEnvironmentVariable.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace dantrel::test {
namespace {

// The CARDINAL or WINDOW items of a window's 32-bit property.
QList<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> items;
    // The length counts 32-bit units, so at most 4096 items are read. A property that is absent or
    // of another type still succeeds, with no items.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type,
                           &actualType, &format, &count, &after, &data) != Success) {
        return items;
    }
    if (data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so they
        // must be read as unsigned long and not as a 32-bit type.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            items.append(values[i]);
        }
    }
    XFree(data);
    return items;
}

// Xlib's default handler ends the process. With this one the failed request just returns its error
// to the caller, and longProperty() gives an empty list.
int ignoreX11Error(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

// Keeps the errors of the requests made meanwhile (a window that went
// between the list and the look at it) from ending the process.
class X11ErrorsIgnored {
public:
    explicit X11ErrorsIgnored(Display* display)
        : display_(display), previous_(XSetErrorHandler(ignoreX11Error)) {}
    ~X11ErrorsIgnored() {
        // Errors arrive later than the requests that caused them. XSync waits for those still on
        // their way, so they meet the ignoring handler and not the restored one.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    X11ErrorsIgnored(const X11ErrorsIgnored&) = delete;
    X11ErrorsIgnored& operator=(const X11ErrorsIgnored&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

} // namespace

void X11ClientWindows::DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

X11ClientWindows::X11ClientWindows(const QString& displayName, const QString& authority) {
    // XOpenDisplay finds the authority file through this variable, so it is set only while the
    // connection is made.
    const ScopedEnvironmentVariable withAuthority("XAUTHORITY", authority.toLocal8Bit());
    display_.reset(XOpenDisplay(displayName.toLocal8Bit().constData()));
}

X11ClientWindows::~X11ClientWindows() = default;

QList<unsigned long> X11ClientWindows::ofProcess(qint64 processId) const {
    QList<unsigned long> found;
    if (!display_) {
        return found;
    }
    Display* const display = display_.get();
    const X11ErrorsIgnored ignored(display);
    for (const unsigned long window :
         longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const QList<unsigned long> owner =
            longProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
        // A window that names no process is passed over, even if the process did open it.
        if (!owner.isEmpty() && static_cast<qint64>(owner.first()) == processId) {
            found.append(window);
        }
    }
    return found;
}

// True means only that the request was sent. The window manager passes it on and the program may
// take its time or refuse, so callers must watch ofProcess() to see the window go.
bool X11ClientWindows::askToClose(unsigned long window) const {
    if (!display_) {
        return false;
    }
    Display* const display = display_.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    // 2: a pager or taskbar asks, as the user does.
    event.xclient.data.l[1] = 2;
    // The event goes to the root window with these two masks, because that is where the window
    // manager listens; the window to close is named inside the event.
    const bool sent = XSendEvent(display, DefaultRootWindow(display), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    // No reply is awaited that would push the request out, so it is flushed here.
    XFlush(display);
    return sent;
}

} // namespace dantrel::test
