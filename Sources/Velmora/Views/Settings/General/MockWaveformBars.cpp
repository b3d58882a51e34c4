/*
 * Turns a list of levels into a centred row of bar rectangles and paints each one in a colour
 * worked out from the same level. Painting reads the levels again by the rectangles' index, so
 * both lists must keep the same order and length.
 */
#include "MockWaveformBars.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

const QList<double>& MockWaveformBars::mockLevels() {
    static const QList<double> levels{0.3,  0.5,  0.7, 1.0, 0.75, 0.4,
                                      0.45, 0.65, 0.9, 0.6, 0.35, 0.25};
    return levels;
}

QColor MockWaveformBars::barColor(int /*index*/, double level, bool tinted) {
    if (!tinted) {
        return VLColor::withOpacity(VLColor::textSecondary(), 0.3 + 0.4 * level);
    }
    QColor color = QColor::fromRgbF(static_cast<float>((61 + 81 * level) / 255),
                                    static_cast<float>((184 + 44 * level) / 255),
                                    static_cast<float>((160 + 40 * level) / 255));
    color.setAlphaF(static_cast<float>(0.4 + 0.5 * level));
    return color;
}

QList<QRectF> MockWaveformBars::barRects(const QRectF& area) const {
    const auto count = static_cast<double>(levels.size());
    // A row of n bars has n - 1 gaps, and the max keeps an empty list from counting a negative
    // one. The twelve mock levels at the default sizes take 12 × 2 + 11 × 2 = 46.
    const double total = count * barWidth + std::max(0.0, count - 1) * barSpacing;
    double x = area.center().x() - total / 2;
    QList<QRectF> rects;
    for (const double level : levels) {
        const double height = std::max(barWidth, level * maxHeight);
        rects.append(QRectF(x, area.center().y() - height / 2, barWidth, height));
        x += barWidth + barSpacing;
    }
    return rects;
}

void MockWaveformBars::paint(QPainter& painter, const QRectF& area) const {
    const QList<QRectF> rects = barRects(area);
    painter.save();
    painter.setPen(Qt::NoPen);
    for (qsizetype index = 0; index < rects.size(); ++index) {
        const QRectF& bar = rects.at(index);
        painter.setBrush(barColor(static_cast<int>(index), levels.at(index), tinted));
        // Half the shorter side rounds the ends fully; a bar raised to its minimum height is
        // square and becomes a dot.
        const double radius = std::min(bar.width(), bar.height()) / 2;
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

} // namespace velmora
