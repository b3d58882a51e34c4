/*
 * Computes the lines of a square grid over a rectangle and strokes them together as one path.
 */
#include "GridPatternView.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace velmora {

QList<QLineF> GridPatternView::lines(const QRectF& area) {
    QList<QLineF> result;
    // The bound is inclusive, so a line can fall on the far edge: a width of 40 gives lines at 0,
    // 20 and 40, a width of 50 the same three. A width of 0 still gives one line.
    for (double x = 0; x <= area.width(); x += step) {
        result.append(QLineF(area.left() + x, area.top(), area.left() + x, area.bottom()));
    }
    for (double y = 0; y <= area.height(); y += step) {
        result.append(QLineF(area.left(), area.top() + y, area.right(), area.top() + y));
    }
    return result;
}

void GridPatternView::paint(QPainter& painter, const QRectF& area, double opacity) {
    painter.save();
    // One path, so the crossings are no darker than the lines.
    QPainterPath path;
    for (const QLineF& line : lines(area)) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    painter.strokePath(path,
                       QPen(VLColor::withOpacity(VLColor::textPrimary(), opacity), lineWidth));
    painter.restore();
}

} // namespace velmora
