#pragma once

struct wl_display;

namespace velmora {

// One client connection to a Wayland compositor, disconnected when the
// object goes. Every protocol object made on it holds it (WaylandObject), so
// a connection the compositor dropped stays in memory until the last object
// made on it is gone.
//
// Include only from the platform layer's Wayland files.
class WaylandDisplay {
public:
    // Takes over display, which must not be null.
    explicit WaylandDisplay(wl_display* display) : display_(display) {}
    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    wl_display* get() const { return display_; }

private:
    wl_display* const display_;
};

} // namespace velmora
