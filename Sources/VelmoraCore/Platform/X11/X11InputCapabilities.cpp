/*
 * Finds out which input extensions an X server offers, either over a connection opened and closed
 * for the question or over one the caller already has. Without a connection both ways give a
 * default-constructed answer.
 */
#include "X11InputCapabilities.h"

#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <memory>

namespace velmora {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

bool offersXInput2(Display* display) {
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &eventBase, &errorBase) == False) {
        return false;
    }
    int major = 2;
    int minor = 0;
    // XIQueryVersion overwrites major with what the server supports, so the number is checked as
    // well as the status.
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

// A few attempts: a server busy with other clients occasionally drops a
// connection during its set-up, which must not read as a lost permission.
constexpr int connectionAttempts = 3;

} // namespace

X11InputCapabilities X11InputCapabilities::probe(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    std::unique_ptr<Display, DisplayCloser> display;
    for (int attempt = 0; attempt < connectionAttempts && !display; ++attempt) {
        // A null name makes Xlib read $DISPLAY. The loop ends at the first connection that opens.
        display.reset(XOpenDisplay(displayName.isEmpty() ? nullptr : name.constData()));
    }
    if (!display) {
        return {};
    }
    return {true, offersXTest(display.get()), offersXInput2(display.get())};
}

X11InputCapabilities X11InputCapabilities::of(const X11Display& connection) {
    if (!connection.isOpen()) {
        return {};
    }
    return {true, offersXTest(connection.get()), offersXInput2(connection.get())};
}

} // namespace velmora
