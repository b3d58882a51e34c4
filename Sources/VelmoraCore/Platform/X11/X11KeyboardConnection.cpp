#include "X11KeyboardConnection.h"

#include "X11Display.h"

#include <X11/Xlib.h>

#include <utility>

namespace velmora {

X11KeyboardConnection::X11KeyboardConnection(QString displayName)
    : displayName_(std::move(displayName)) {}

X11KeyboardConnection::~X11KeyboardConnection() = default;

X11Display& X11KeyboardConnection::current() {
    if (!display_ || !display_->isOpen()) {
        display_ = std::make_unique<X11Display>(displayName_);
    }
    takeMappingChanges();
    return *display_;
}

// The connection selects no events: what the server sends it unasked are
// the announcements of keyboard and pointer mapping changes. Taking them
// also keeps them from piling up on a connection kept for the session.
void X11KeyboardConnection::takeMappingChanges() {
    Display* display = display_->get();
    if (display == nullptr) {
        return;
    }
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
        }
    }
}

} // namespace velmora
