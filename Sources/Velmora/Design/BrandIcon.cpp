#include "BrandIcon.h"

#include "VLColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace velmora {
namespace {

QPixmap drawMark(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal inset = size * 0.06;
    const QRectF circle(inset, inset, size - 2 * inset, size - 2 * inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::primary());
    painter.drawEllipse(circle);

    // Five bars of a waveform, tallest in the middle.
    constexpr std::array<qreal, 5> heights{0.28, 0.50, 0.70, 0.50, 0.28};
    const qreal barWidth = size * 0.09;
    const qreal gap = size * 0.055;
    const qreal totalWidth = heights.size() * barWidth + (heights.size() - 1) * gap;
    qreal x = (size - totalWidth) / 2;
    painter.setBrush(Qt::white);
    for (const qreal height : heights) {
        const qreal barHeight = size * height;
        const QRectF bar(x, (size - barHeight) / 2, barWidth, barHeight);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + gap;
    }
    return pixmap;
}

} // namespace

QIcon BrandIcon::icon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(drawMark(size));
    }
    return icon;
}

} // namespace velmora
