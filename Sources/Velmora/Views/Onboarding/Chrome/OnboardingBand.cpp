/*
 * Fills a band and lays a half-pixel line inside one of its edges.
 */
#include "OnboardingBand.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>

namespace velmora {
namespace {

constexpr double hairline = 0.5;
constexpr double hairlineOpacity = 0.5;

} // namespace

void OnboardingBand::paint(QPainter& painter, const QRect& bounds, Edge hairlineEdge) {
    painter.fillRect(bounds, VLColor::backgroundDark());
    // QRect::bottom() is the last row inside, hence the + 1: for rows 0 to 59 the line starts at
    // 59.5.
    const double top = hairlineEdge == Edge::top ? bounds.top() : bounds.bottom() + 1 - hairline;
    painter.fillRect(QRectF(bounds.left(), top, bounds.width(), hairline),
                     VLColor::withOpacity(VLColor::surfaceElevated(), hairlineOpacity));
}

} // namespace velmora
