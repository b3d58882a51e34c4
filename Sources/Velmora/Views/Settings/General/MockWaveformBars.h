#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

class QPainter;

namespace velmora {

// The fixed waveform of the recording display's miniatures: one capsule per
// level (0 … 1), side by side and centred in the space offered, each as
// tall as its level of maxHeight but never narrower than it is wide.
struct MockWaveformBars {
    double barWidth = 2;
    double barSpacing = 2;
    double maxHeight = 8;
    bool tinted = false;
    QList<double> levels;

    // The levels both miniatures show, left to right.
    static const QList<double>& mockLevels();

    // Tinted: from (61, 184, 160) at level 0 to (142, 228, 200) at level 1,
    // at opacity 0.4 + 0.5 × level; otherwise the secondary text colour at
    // opacity 0.3 + 0.4 × level. The bar's position changes nothing.
    static QColor barColor(int index, double level, bool tinted);

    // The capsules' rectangles inside `area`.
    QList<QRectF> barRects(const QRectF& area) const;
    void paint(QPainter& painter, const QRectF& area) const;
};

} // namespace velmora
