#include "X11DisplayProbe.h"

#include "X11Display.h"

namespace velmora {

X11DisplayProbe::X11DisplayProbe(const QString& displayName)
    : display_(std::make_unique<X11Display>(displayName)) {}

X11DisplayProbe::~X11DisplayProbe() = default;

bool X11DisplayProbe::answers() const {
    return display_->isOpen();
}

} // namespace velmora
