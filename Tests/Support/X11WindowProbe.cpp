/*
 * Polls the X server for top-level windows by title or width until a condition holds or the time
 * is up. The public methods supply a condition to waitFor(), which opens a connection of its own
 * to $DISPLAY for the call and repeats the look. Nothing is kept between calls.
 */
#include "X11WindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <thread>

namespace dantrel::test {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window without a name gives an empty string, which is what the search for untitled windows
// matches.
QString windowTitle(Display* display, Window window) {
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) {
        return {};
    }
    const QString title = QString::fromUtf8(reinterpret_cast<const char*>(property.value),
                                            static_cast<int>(property.nitems));
    XFree(property.value);
    return title;
}

// The geometry of the first mapped top-level window that matches.
template <typename Matches>
std::optional<QRect> findMappedWindow(Display* display, Matches matches) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists the direct children of the root, bottom of the stack first, so the lowest of several
    // matching windows is the one found.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        // The position is relative to the parent, here the root, and so is already in screen
        // coordinates.
        const QRect geometry(attributes.x, attributes.y, attributes.width, attributes.height);
        if (matches(windowTitle(display, children[i]), geometry)) {
            return geometry;
        }
    }
    return std::nullopt;
}

// Found may return a bool or an optional: both can be tested in a condition, and {} gives false or
// nullopt. That is also the answer when the display can't be opened.
template <typename Found>
auto waitFor(std::chrono::milliseconds timeout, Found found) -> decltype(found(nullptr)) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Looking comes before the deadline check, so a zero timeout still gets one look. With 120
        // ms the looks fall at about 0, 50, 100 and 150 ms.
        if (auto result = found(display.get())) {
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return {};
        }
        // This blocks the thread without running Qt's event loop, so a window that depends on this
        // thread's events won't change meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

std::optional<QSize> X11WindowProbe::waitForMappedWindow(const QString& title,
                                                         std::chrono::milliseconds timeout) {
    return waitFor(timeout, [&](Display* display) -> std::optional<QSize> {
        const auto geometry = findMappedWindow(
            display, [&](const QString& name, const QRect&) { return name == title; });
        return geometry ? std::optional(geometry->size()) : std::nullopt;
    });
}

// True at the first look that finds no such window, so one that hasn't been mapped yet counts as
// gone; wait for it to appear first.
bool X11WindowProbe::waitUntilNoMappedWindow(const QString& title,
                                             std::chrono::milliseconds timeout) {
    return waitFor(timeout, [&](Display* display) {
        return !findMappedWindow(display, [&](const QString& name, const QRect&) {
                    return name == title;
                }).has_value();
    });
}

std::optional<QRect>
X11WindowProbe::waitForMappedUntitledWindow(int width, std::chrono::milliseconds timeout) {
    return waitFor(timeout, [&](Display* display) {
        return findMappedWindow(display, [&](const QString& name, const QRect& geometry) {
            return name.isEmpty() && geometry.width() == width;
        });
    });
}

} // namespace dantrel::test
