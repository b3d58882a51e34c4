/*
 * Pastes as an X11 program does: it asks the clipboard's owner to convert the text and to leave it
 * in a property on a window made for this purpose. The owner is another program that may answer
 * late or not at all, so the wait has a deadline. Each call opens its own connection, and closing
 * it also removes the window.
 */
#include "X11ClipboardReader.h"

#include "Support/ScopedEnvironmentVariable.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <memory>

namespace dantrel::test {
namespace {

struct ClipboardDisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Waits for the owner's SelectionNotify to `window`, up to `deadline`.
bool awaitSelectionNotify(Display* display, Window window,
                          std::chrono::steady_clock::time_point deadline) {
    XEvent event{};
    while (true) {
        // Events Xlib has already read sit in its own queue, where poll cannot see them, so the
        // queue is emptied before each wait on the socket.
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == window) {
                // An owner that cannot give the text in the requested form answers with no
                // property.
                return event.xselection.property != None;
            }
        }
        // Rounds down to whole milliseconds, so with less than one left the wait is over.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // The result of poll does not matter: after data, a timeout or a signal the loop looks at
        // the queue and the deadline again.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
}

} // namespace

std::optional<QString> readX11ClipboardText(const QString& displayName, const QString& authority,
                                            std::chrono::milliseconds timeLimit) {
    // Taken before connecting, so that time counts too: with a limit of 2000 ms and 300 ms spent
    // so far, 1700 ms remain for the answer.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::unique_ptr<Display, ClipboardDisplayCloser> connection;
    {
        const ScopedEnvironmentVariable withAuthority("XAUTHORITY", authority.toLocal8Bit());
        connection.reset(XOpenDisplay(displayName.toLocal8Bit().constData()));
    }
    if (!connection) {
        return std::nullopt;
    }
    Display* const display = connection.get();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "DANTREL_TEST_CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) == None) {
        return std::nullopt;
    }
    // Never shown; it only gives the owner a place to put the text.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    if (!awaitSelectionNotify(display, window, deadline)) {
        return std::nullopt;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<QString> text;
    // The length counts 32-bit units, so up to 4 MiB are read, and True deletes the property once
    // it is read to its end. Text comes in 8-bit items; an owner that sends it in pieces first
    // leaves a 32-bit INCR property, which gives no text here.
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        format == 8) {
        // An empty text from the owner becomes an empty string, which differs from the none of a
        // failed read.
        text =
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    }
    XFree(data);
    return text;
}

} // namespace dantrel::test
