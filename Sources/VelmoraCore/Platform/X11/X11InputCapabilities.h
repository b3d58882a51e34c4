#pragma once

#include <QString>

namespace velmora {

class X11Display;

// What the X server offers the program for working with other applications'
// input: XTest to type and paste into them, XInput2 to observe keys
// anywhere. Without an X display (a Wayland session without XWayland, a
// server that refuses the connection) neither is available.
struct X11InputCapabilities {
    bool displayAvailable = false;
    bool hasXTest = false;
    bool hasXInput2 = false;

    bool operator==(const X11InputCapabilities&) const = default;

    // Connects to the display named displayName ($DISPLAY when empty), asks
    // for both extensions and disconnects. Never fails.
    static X11InputCapabilities probe(const QString& displayName = {});
    // What the server behind an open connection offers.
    static X11InputCapabilities of(const X11Display& connection);

    // Synthetic paste is possible.
    bool canSynthesizeInput() const { return displayAvailable && hasXTest; }
    // Global key events can be observed.
    bool canObserveInput() const { return displayAvailable && hasXInput2; }
};

} // namespace velmora
