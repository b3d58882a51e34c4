#include "BrandIcon.h"

#include "VLColor.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace velmora {
namespace {

// The sizes the desktop is offered: the tray's, the task switcher's and the
// installed theme's.
constexpr std::array<int, 8> offeredSizes{16, 22, 24, 32, 48, 64, 128, 256};

void drawMark(QPainter& painter, const QRectF& square) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = square.width();
    const qreal inset = size * 0.06;
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::primary());
    painter.drawEllipse(square.adjusted(inset, inset, -inset, -inset));

    // Five bars of a waveform, tallest in the middle.
    constexpr std::array<qreal, 5> heights{0.28, 0.50, 0.70, 0.50, 0.28};
    const qreal barWidth = size * 0.09;
    const qreal gap = size * 0.055;
    const qreal totalWidth = heights.size() * barWidth + (heights.size() - 1) * gap;
    qreal x = square.left() + (size - totalWidth) / 2;
    painter.setBrush(Qt::white);
    for (const qreal height : heights) {
        const qreal barHeight = size * height;
        const QRectF bar(x, square.top() + (size - barHeight) / 2, barWidth, barHeight);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + gap;
    }
}

// Draws the mark when a size is asked for, so an idle program keeps no
// pixmaps of sizes nobody shows.
class BrandIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0,
                            rect.y() + (rect.height() - side) / 2.0, side, side);
        painter->save();
        drawMark(*painter, square);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : offeredSizes) {
            sizes.append(QSize(side, side));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new BrandIconEngine; }
    QString key() const override { return QStringLiteral("BrandIconEngine"); }
};

} // namespace

QIcon BrandIcon::icon() {
    // QIcon owns its engine.
    return QIcon(new BrandIconEngine);
}

} // namespace velmora
