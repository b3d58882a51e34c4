#pragma once

#include <QRect>

class QPainter;

namespace velmora {

// The look the header and the footer share as fixed bands above and below
// the scrolling steps: the window's background, opaque, with a hairline
// along the edge the steps scroll under.
struct OnboardingBand {
    enum class Edge { top, bottom };

    static void paint(QPainter& painter, const QRect& bounds, Edge hairlineEdge);
};

} // namespace velmora
