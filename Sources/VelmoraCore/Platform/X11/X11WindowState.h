#pragma once

#include <vector>

struct _XDisplay;

namespace velmora {

// The _NET_WM_STATE of EWMH on one window of an open connection. An
// unmapped window carries the states as its own property, which the window
// manager reads when it maps the window (and drops when it withdraws it
// again); a mapped one asks the window manager to change them. States not
// named are kept either way.
class X11WindowState {
public:
    X11WindowState(_XDisplay* display, unsigned long window);

    // The states the window's property holds now.
    std::vector<unsigned long> states() const;
    // Adds (present) or removes the states. False when the window is gone.
    bool change(const std::vector<unsigned long>& states, bool present) const;

private:
    _XDisplay* display_;
    unsigned long window_;
    unsigned long property_;
};

} // namespace velmora
