#include "X11ActivationRequestWatch.h"

#include "EventLoopWait.h"

#include <X11/Xlib.h>

namespace dantrel::test {

void X11ActivationRequestWatch::DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

X11ActivationRequestWatch::X11ActivationRequestWatch(const QString& displayName)
    : display_(
          XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toLocal8Bit().constData())) {
    if (!display_) {
        return;
    }
    activeWindowAtom_ = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
    // Clients send the requests to the root window for the window manager's
    // substructure redirect together with the root's structure or
    // substructure notify mask (Qt the first, Xlib programs mostly the
    // second); any client may select both notify masks.
    XSelectInput(display_.get(), DefaultRootWindow(display_.get()),
                 StructureNotifyMask | SubstructureNotifyMask);
    XSync(display_.get(), False);
}

X11ActivationRequestWatch::~X11ActivationRequestWatch() = default;

bool X11ActivationRequestWatch::waitForRequest(unsigned long window,
                                               std::chrono::milliseconds timeout) {
    if (!display_) {
        return false;
    }
    return runEventLoopUntil(
        [&] {
            readRequests();
            return requested_.contains(window);
        },
        timeout);
}

void X11ActivationRequestWatch::readRequests() {
    Display* display = display_.get();
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == activeWindowAtom_) {
            requested_.insert(event.xclient.window);
        }
    }
}

} // namespace dantrel::test
