/*
 * Reads window properties from the X server as lists of numbers and turns atom lists into names
 * through the same reader. On a closed display the lists are empty and the active window is 0.
 */
#include "X11TestDisplay.h"

#include "VelmoraCore/Platform/X11/X11WindowProperties.h"

#include <X11/Xlib.h>

namespace dantrel::test {

QList<unsigned long> X11TestDisplay::items(unsigned long window, const char* name) const {
    return isOpen() ? velmora::X11WindowProperties::cardinals(display_.get(), window, name)
                    : QList<unsigned long>{};
}

QStringList X11TestDisplay::atomNames(unsigned long window, const char* name) const {
    QStringList names;
    for (const unsigned long atom : items(window, name)) {
        // Xlib allocates this string, so its text is copied into a QString before XFree() releases
        // it.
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

} // namespace dantrel::test
