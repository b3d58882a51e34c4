#pragma once

#include <QLineF>
#include <QList>
#include <QRectF>

class QPainter;

namespace velmora {

// The faint grid behind the recording display's miniatures: hairlines
// every 20 points, vertical ones first, starting on the left and top edges;
// a line on the far edge only when the size is an exact multiple of 20.
struct GridPatternView {
    static constexpr double step = 20;
    static constexpr double lineWidth = 0.5;

    // The lines for `area`, in drawing order.
    static QList<QLineF> lines(const QRectF& area);
    // Strokes the lines in the primary text colour at `opacity`.
    static void paint(QPainter& painter, const QRectF& area, double opacity);
};

} // namespace velmora
