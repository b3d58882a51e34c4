#include "X11SelectionReader.h"

#include "X11Display.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <memory>

namespace velmora {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Waits for the next event on `window` of `type`, reading from the server
// until the deadline.
bool waitForEvent(Display* display, Window window, int type, XEvent& event, Deadline deadline) {
    while (true) {
        if (XCheckTypedWindowEvent(display, window, type, &event) != False) {
            return true;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            return false;
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        if (::poll(&descriptor, 1, static_cast<int>(remaining.count())) > 0) {
            XEventsQueued(display, QueuedAfterReading);
        }
    }
}

struct Chunk {
    Atom type = 0;
    QByteArray bytes;
};

// Takes (and deletes) the property the owner wrote the answer into. A
// property that is not there has the type None.
std::optional<Chunk> takeProperty(Display* display, Window window, Atom property,
                                  qsizetype maximumBytes) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, (maximumBytes + 3) / 4, True,
                           AnyPropertyType, &type, &format, &items, &remaining, &data) != Success) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (type == None || format != 8 || data == nullptr) {
        return Chunk{type, {}};
    }
    return Chunk{type,
                 QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items))};
}

// An answer too large for one property comes in pieces (the INCR protocol):
// each time the property is deleted the owner writes the next piece, and an
// empty piece ends the transfer. Stops early at the size limit.
std::optional<QByteArray> receiveIncrementally(Display* display, Window window, Atom property,
                                               Deadline deadline) {
    QByteArray received;
    XEvent event{};
    while (received.size() < X11SelectionReader::maximumBytes) {
        do {
            if (!waitForEvent(display, window, PropertyNotify, event, deadline)) {
                return std::nullopt;
            }
        } while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
        const auto chunk = takeProperty(display, window, property,
                                        X11SelectionReader::maximumBytes - received.size());
        if (!chunk) {
            return std::nullopt;
        }
        // The notice of the INCR property itself, which is gone already.
        if (chunk->type == None) {
            continue;
        }
        if (chunk->bytes.isEmpty()) {
            break;
        }
        received += chunk->bytes;
    }
    return received;
}

// What the owner made of one request: no answer in time, a refusal (it has
// no such form), or the text.
struct Answer {
    bool refused = false;
    std::optional<QString> text;
};

Answer convert(Display* display, Window window, Atom target, Deadline deadline) {
    const Atom property = XInternAtom(display, "DANTREL_SELECTION", False);
    XConvertSelection(display, XA_PRIMARY, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event{};
    if (!waitForEvent(display, window, SelectionNotify, event, deadline)) {
        return {};
    }
    if (event.xselection.property == None) {
        return {true, std::nullopt};
    }
    const auto answer = takeProperty(display, window, property, X11SelectionReader::maximumBytes);
    if (!answer || answer->type == None) {
        return {};
    }
    QByteArray bytes = answer->bytes;
    if (answer->type == XInternAtom(display, "INCR", False)) {
        const auto received = receiveIncrementally(display, window, property, deadline);
        if (!received) {
            return {};
        }
        bytes = *received;
    }
    return {false,
            answer->type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes)};
}

} // namespace

std::optional<QString> X11SelectionReader::readPrimaryText(std::chrono::milliseconds timeLimit,
                                                           const QString& displayName) {
    X11Display connection(displayName);
    return readPrimaryText(timeLimit, connection);
}

std::optional<QString> X11SelectionReader::readPrimaryText(std::chrono::milliseconds timeLimit,
                                                           X11Display& connection) {
    const Deadline deadline = std::chrono::steady_clock::now() + timeLimit;
    if (!connection.isOpen()) {
        return std::nullopt;
    }
    Display* display = connection.get();
    if (XGetSelectionOwner(display, XA_PRIMARY) == None) {
        return std::nullopt;
    }
    // An unmapped window of our own receives the answer; PropertyChange
    // events carry the pieces of a large one.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    Answer answer = convert(display, window, XInternAtom(display, "UTF8_STRING", False), deadline);
    if (answer.refused) {
        answer = convert(display, window, XA_STRING, deadline);
    }
    XDestroyWindow(display, window);
    // A late answer or property event for the window, and an error about
    // it, stay out of the connection, which may outlive this read.
    XSync(display, True);
    connection.takeError();
    const std::optional<QString>& text = answer.text;
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace velmora
