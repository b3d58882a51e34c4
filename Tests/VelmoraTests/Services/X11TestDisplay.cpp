#include "X11TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace dantrel::test {

X11TestDisplay::X11TestDisplay() : display_(XOpenDisplay(nullptr)) {}

X11TestDisplay::~X11TestDisplay() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

unsigned long X11TestDisplay::rootWindow() const {
    return display_ != nullptr ? DefaultRootWindow(display_) : 0;
}

std::optional<std::vector<unsigned long>> X11TestDisplay::property(unsigned long window,
                                                                   const char* name) const {
    if (display_ == nullptr) {
        return std::nullopt;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data);
    std::optional<std::vector<unsigned long>> values;
    if (status == Success && type != None) {
        values.emplace();
        if (format == 32 && data != nullptr) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values->assign(longs, longs + items);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

QStringList X11TestDisplay::atomNames(unsigned long window, const char* name) const {
    QStringList names;
    for (const unsigned long atom : property(window, name).value_or(std::vector<unsigned long>{})) {
        char* atomName = XGetAtomName(display_, atom);
        if (atomName != nullptr) {
            names << QString::fromLatin1(atomName);
            XFree(atomName);
        }
    }
    return names;
}

unsigned long X11TestDisplay::activeWindow() const {
    const std::optional<std::vector<unsigned long>> active =
        property(rootWindow(), "_NET_ACTIVE_WINDOW");
    return active && active->size() == 1 ? active->front() : 0;
}

} // namespace dantrel::test
