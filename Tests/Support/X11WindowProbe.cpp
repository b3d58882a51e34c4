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

std::optional<QSize> findMappedWindow(Display* display, const QString& title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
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
        if (windowTitle(display, children[i]) == title) {
            return QSize(attributes.width, attributes.height);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QSize> X11WindowProbe::waitForMappedWindow(const QString& title,
                                                         std::chrono::milliseconds timeout) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (const auto size = findMappedWindow(display.get(), title)) {
            return size;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace dantrel::test
