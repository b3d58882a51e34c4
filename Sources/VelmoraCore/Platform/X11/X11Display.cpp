/*
 * Opens an Xlib connection whose protocol errors are noted instead of ending the program. Every
 * open connection is registered in one process-wide ErrorTrap, where noteError() marks it as
 * failed and takeError() reads and clears the mark. The trap's mutex guards both sets and the
 * earlier handler.
 */
#include "X11Display.h"

#include "X11ConnectionLossHandler.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>
#include <set>

namespace velmora {
namespace {

struct ErrorTrap {
    std::mutex mutex;
    std::set<Display*> displays;
    std::set<Display*> failed;
    XErrorHandler previous = nullptr;
};

// Never destroyed: a connection kept by an object that lives until the
// program ends closes after the function statics are gone.
ErrorTrap& trap() {
    static ErrorTrap* const instance = new ErrorTrap;
    return *instance;
}

int noteError(Display* display, XErrorEvent* event) {
    ErrorTrap& errors = trap();
    XErrorHandler previous = nullptr;
    {
        const std::lock_guard lock(errors.mutex);
        if (errors.displays.contains(display)) {
            errors.failed.insert(display);
            return 0;
        }
        // Copied out so that the earlier handler runs after the mutex is released.
        previous = errors.previous;
    }
    return previous != nullptr ? previous(display, event) : 0;
}

// Puts the trap in front of whatever handler is installed now, keeping that
// one for other connections' errors.
void installTrap(Display* display) {
    ErrorTrap& errors = trap();
    const std::lock_guard lock(errors.mutex);
    errors.displays.insert(display);
    const XErrorHandler current = XSetErrorHandler(noteError);
    // With a second connection the trap may already be installed; storing noteError as its own
    // predecessor would make it call itself without end.
    if (current != noteError) {
        errors.previous = current;
    }
}

void removeTrap(Display* display) {
    ErrorTrap& errors = trap();
    const std::lock_guard lock(errors.mutex);
    errors.displays.erase(display);
    errors.failed.erase(display);
}

} // namespace

X11Display::X11Display(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : name.constData());
    if (display_ != nullptr) {
        installTrap(display_);
        X11ConnectionLossHandler::watch(display_);
    }
}

X11Display::~X11Display() {
    if (display_ == nullptr) {
        return;
    }
    // Brings in errors of outstanding requests while the connection is still registered.
    XSync(display_, False);
    removeTrap(display_);
    XCloseDisplay(display_);
}

bool X11Display::takeError() {
    if (display_ == nullptr) {
        return false;
    }
    // Must come before the lock: the sync can run noteError() on this thread, which takes the same
    // non-recursive mutex.
    XSync(display_, False);
    ErrorTrap& errors = trap();
    const std::lock_guard lock(errors.mutex);
    return errors.failed.erase(display_) > 0;
}

bool offersXTest(_XDisplay* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != False;
}

} // namespace velmora
