#include "X11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace velmora {
namespace {

constexpr long netWmStateRemove = 0;
constexpr long netWmStateAdd = 1;
constexpr long normalApplicationSource = 1;

} // namespace

X11WindowState::X11WindowState(_XDisplay* display, unsigned long window)
    : display_(display), window_(window), property_(XInternAtom(display, "_NET_WM_STATE", False)) {}

std::vector<unsigned long> X11WindowState::states() const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> atoms;
    if (XGetWindowProperty(display_, window_, property_, 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* values = reinterpret_cast<const Atom*>(data);
            atoms.assign(values, values + count);
        }
        XFree(data);
    }
    return atoms;
}

bool X11WindowState::change(const std::vector<unsigned long>& states, bool present) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window_, &attributes) == 0) {
        return false;
    }
    if (attributes.map_state == IsUnmapped) {
        std::vector<unsigned long> atoms = this->states();
        for (const unsigned long state : states) {
            std::erase(atoms, state);
            if (present) {
                atoms.push_back(state);
            }
        }
        std::vector<Atom> items(atoms.begin(), atoms.end());
        XChangeProperty(display_, window_, property_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        return true;
    }
    // A message changes at most two states.
    for (std::size_t first = 0; first < states.size(); first += 2) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = property_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = present ? netWmStateAdd : netWmStateRemove;
        event.xclient.data.l[1] = static_cast<long>(states[first]);
        event.xclient.data.l[2] =
            first + 1 < states.size() ? static_cast<long>(states[first + 1]) : 0;
        event.xclient.data.l[3] = normalApplicationSource;
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    return true;
}

} // namespace velmora
