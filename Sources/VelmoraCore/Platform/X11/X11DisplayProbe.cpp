#include "X11DisplayProbe.h"

#include "X11Display.h"

namespace velmora {

bool X11DisplayProbe::answers(const QString& displayName) {
    const X11Display display(displayName);
    return display.isOpen();
}

} // namespace velmora
