#pragma once

#include <QStringList>

#include <optional>
#include <vector>

struct _XDisplay;

namespace dantrel::test {

// A short-lived connection to the test display for reading what the window
// manager publishes: window properties, the active window.
class X11TestDisplay {
public:
    X11TestDisplay();
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    unsigned long rootWindow() const;
    // The 32-bit values of `window`'s property `name`, of any type; nothing
    // when the display is closed or the window has no such property.
    std::optional<std::vector<unsigned long>> property(unsigned long window,
                                                       const char* name) const;
    // The names of the atoms an atom-list property holds (empty when absent).
    QStringList atomNames(unsigned long window, const char* name) const;
    // _NET_ACTIVE_WINDOW, or 0.
    unsigned long activeWindow() const;

private:
    _XDisplay* display_;
};

} // namespace dantrel::test
