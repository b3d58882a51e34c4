/*
 * Paints a rounded rectangle from the stored colours; the setters store a colour and schedule a
 * repaint.
 */
#include "VLTintedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

VLTintedPanel::VLTintedPanel(QColor fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

void VLTintedPanel::setFill(const QColor& fill) {
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void VLTintedPanel::setBorder(const QColor& color) {
    border_ = color;
    update();
}

void VLTintedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the path runs half a pixel inside the edge: at a
    // width of 100 it goes from 0.5 to 99.5, and the border covers whole pixels without being
    // clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius_, radius_);
    painter.fillPath(shape, fill_);
    if (border_.isValid()) {
        painter.setPen(QPen(border_, 1));
        painter.drawPath(shape);
    }
}

} // namespace velmora
