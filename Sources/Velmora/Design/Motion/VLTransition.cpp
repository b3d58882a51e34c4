/*
 * Computes the look of a view purely from the transition's settings, a progress and a size, with
 * no state kept between calls. Entering and leaving therefore share the same frames.
 */
#include "VLTransition.h"

#include <algorithm>

namespace velmora {

bool VLTransition::Frame::isIdentity() const {
    return opacity >= 1.0 && offset.isNull() && scale == 1.0;
}

VLTransition VLTransition::opacity() {
    return VLTransition{};
}

VLTransition VLTransition::moveAndFade(Edge edge) {
    return VLTransition{.fades = true, .moveEdge = edge, .scale = 1.0};
}

VLTransition VLTransition::scaleAndFade(double scale) {
    return VLTransition{.fades = true, .moveEdge = std::nullopt, .scale = scale};
}

VLTransition VLTransition::forReducedMotion(bool reduceMotion) const {
    return reduceMotion ? opacity() : *this;
}

VLTransition::Frame VLTransition::frameAt(double progress, QSizeF size) const {
    Frame frame;
    // Turns negative when a spring overshoots, carrying the view slightly past its place. From the
    // top with height 40, progress 0.25 gives an offset of -30, and 1.1 gives 4.
    const double away = 1.0 - progress;
    if (fades) {
        frame.opacity = std::clamp(progress, 0.0, 1.0);
    }
    if (moveEdge) {
        switch (*moveEdge) {
        case Edge::top:
            frame.offset = QPointF(0, -size.height() * away);
            break;
        case Edge::bottom:
            frame.offset = QPointF(0, size.height() * away);
            break;
        case Edge::leading:
            frame.offset = QPointF(-size.width() * away, 0);
            break;
        case Edge::trailing:
            frame.offset = QPointF(size.width() * away, 0);
            break;
        }
    }
    // Not clamped either: from 0.8, progress 0.5 gives 0.9 and 1.1 gives 1.02.
    frame.scale = scale + (1.0 - scale) * progress;
    return frame;
}

} // namespace velmora
