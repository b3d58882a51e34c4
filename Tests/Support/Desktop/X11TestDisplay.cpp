/*
 * Reads window properties and the window tree from the X server and returns them as Qt values.
 * Most methods check isOpen() and hand the display to the X11WindowProperties helpers; allItems()
 * and windowsOfProcess() call Xlib themselves and free what it allocates. A closed display gives
 * an empty or zero result, so callers cannot tell it from an absent property without asking
 * isOpen().
 */
#include "X11TestDisplay.h"

#include "VelmoraCore/Platform/X11/X11WindowProperties.h"

#include <X11/Xlib.h>

#include <memory>

namespace dantrel::test {

QList<unsigned long> X11TestDisplay::items(unsigned long window, const char* name) const {
    return isOpen() ? velmora::X11WindowProperties::cardinals(display_.get(), window, name)
                    : QList<unsigned long>{};
}

QList<unsigned long> X11TestDisplay::allItems(unsigned long window, const char* name) const {
    QList<unsigned long> result;
    if (!isOpen()) {
        return result;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display_.get(), name, False);
    // The length counts 32-bit units, so 1L << 24 allows up to 64 MiB in one request. An absent
    // property still returns Success, but with no items and format 0, and ends as an empty list.
    if (XGetWindowProperty(display_.get(), window, property, 0, 1L << 24, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib delivers format 32 items as an array of long, eight bytes each on 64-bit Linux,
            // so reading them as 32-bit integers would split every value in two.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            result = QList<unsigned long>(values, values + count);
        }
        // Freed for the other formats too, whose items are not returned.
        XFree(data);
    }
    return result;
}

QStringList X11TestDisplay::atomNames(unsigned long window, const char* name) const {
    QStringList names;
    // items() does the check for an open display: when closed it gives an empty list and the loop
    // never runs.
    for (const unsigned long atom : items(window, name)) {
        char* atomName = XGetAtomName(display_.get(), atom);
        if (atomName != nullptr) {
            names << QString::fromLatin1(atomName);
            XFree(atomName);
        }
    }
    return names;
}

unsigned long X11TestDisplay::activeWindow() const {
    if (!isOpen()) {
        return 0;
    }
    return velmora::X11WindowProperties::cardinal(display_.get(), DefaultRootWindow(display_.get()),
                                                  "_NET_ACTIVE_WINDOW")
        .value_or(0);
}

QList<unsigned long> X11TestDisplay::windowsOfProcess(qint64 process) const {
    QList<unsigned long> windows;
    if (!isOpen()) {
        return windows;
    }
    Display* display = display_.get();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists only the direct children of the root window, in stacking order from the bottom up, and
    // the result keeps that order.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return windows;
    }
    // Frees the array Xlib allocated on return; a null pointer, as when the root has no children,
    // is left alone.
    const std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
    for (unsigned int index = 0; index < count; ++index) {
        if (velmora::X11WindowProperties::processIdentifier(display, children[index]) == process) {
            windows.append(children[index]);
        }
    }
    return windows;
}

QString X11TestDisplay::windowClass(unsigned long window) const {
    return isOpen() ? velmora::X11WindowProperties::windowClass(display_.get(), window)
                          .value_or(QString())
                    : QString();
}

} // namespace dantrel::test
