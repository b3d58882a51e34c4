/*
 * Closes the compositor connection when its owning object is destroyed.
 */
#include "WaylandDisplay.h"

#include <wayland-client-core.h>

namespace velmora {

WaylandDisplay::~WaylandDisplay() {
    wl_display_disconnect(display_);
}

} // namespace velmora
