/*
 * Sends fake key events through XTest and records the key events that reach a focused window of
 * its own, all over one Xlib connection. The press, release and tap methods end in send(), which
 * waits until the server has processed the event; received() later drains the queue into a growing
 * list. Apart from isOpen(), the session's methods use the connection unchecked, so callers test
 * isOpen() first. X11RivalGrab holds a key grab over a second connection.
 */
#include "X11KeyboardSession.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace velmora::test {

X11KeyboardSession::X11KeyboardSession(const QString& displayName)
    : display_(XOpenDisplay(displayName.toLocal8Bit().constData())) {
    if (display_ == nullptr) {
        return;
    }
    // Auto-repeat is a setting of the whole server, not of this connection. Left on, a key held
    // for long would add extra events to the record.
    XAutoRepeatOff(display_);
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 200, 100, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask);
    XMapRaised(display_, window_);
    // A window must be viewable to take the focus, else the server answers with BadMatch, so the
    // map request is synced first.
    XSync(display_, False);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
}

X11KeyboardSession::~X11KeyboardSession() {
    if (display_ != nullptr) {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
}

void X11KeyboardSession::press(const char* key) {
    send(key, true);
}

void X11KeyboardSession::release(const char* key) {
    send(key, false);
}

void X11KeyboardSession::tap(const char* key) {
    press(key);
    release(key);
}

void X11KeyboardSession::tapChord(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        press(key);
    }
    // For Control_L, Shift_L, v the releases go v, Shift_L, Control_L, so the modifiers are still
    // down when v comes up.
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        release(*key);
    }
}

void X11KeyboardSession::repeatHeldKeys(int delayMilliseconds, int intervalMilliseconds) {
    XAutoRepeatOn(display_);
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned int>(delayMilliseconds),
                         static_cast<unsigned int>(intervalMilliseconds));
    XSync(display_, False);
}

// Hands Xlib a made-up MappingNotify covering the whole keycode range, so that it drops its cached
// layout without waiting for a real event. A range of 8 to 255 gives a count of 248.
void X11KeyboardSession::refreshLayout() {
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display_, &minimum, &maximum);
    XMappingEvent mapping{};
    mapping.type = MappingNotify;
    mapping.display = display_;
    mapping.request = MappingKeyboard;
    mapping.first_keycode = minimum;
    mapping.count = maximum - minimum + 1;
    XRefreshKeyboardMapping(&mapping);
}

// Gives 0 when the keysym's name is unknown or no key carries it.
int X11KeyboardSession::keycodeOf(const char* key) const {
    return XKeysymToKeycode(display_, XStringToKeysym(key));
}

void X11KeyboardSession::send(const char* key, bool isPress) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event goes out at
    // once.
    XTestFakeKeyEvent(display_, static_cast<unsigned int>(keycodeOf(key)), isPress ? True : False,
                      CurrentTime);
    XSync(display_, False);
}

const QStringList& X11KeyboardSession::received() {
    // XNextEvent() blocks on an empty queue, so XPending() is asked before each read.
    while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            // Later events in the queue are then named by the new layout.
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        // Index 0 is the key's unshifted keysym, so Shift with the A key is written as "press a",
        // and a key's press and release carry the same name whatever modifiers are held.
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(keysym);
        received_.append(QString::fromLatin1(event.type == KeyPress ? "press " : "release ") +
                         QString::fromLatin1(name != nullptr ? name : "?"));
    }
    return received_;
}

X11RivalGrab::X11RivalGrab(const QString& displayName)
    : display_(XOpenDisplay(displayName.toLocal8Bit().constData())) {
    if (display_ == nullptr) {
        return;
    }
    // The grab matches only when Mod1 is the sole modifier. The sync makes the server process it
    // before the constructor returns.
    XGrabKey(display_, XKeysymToKeycode(display_, XStringToKeysym("space")), Mod1Mask,
             DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
}

X11RivalGrab::~X11RivalGrab() {
    if (display_ != nullptr) {
        // The server drops a client's grabs when its connection closes, so no XUngrabKey() is
        // needed.
        XCloseDisplay(display_);
    }
}

} // namespace velmora::test
