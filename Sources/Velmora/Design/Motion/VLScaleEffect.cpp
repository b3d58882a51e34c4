/*
 * Draws the widget from a pixmap scaled about its centre, and reports a larger bounding rectangle
 * when it is enlarged.
 */
#include "VLScaleEffect.h"

#include <QPainter>

namespace velmora {

VLScaleEffect::VLScaleEffect(QObject* parent) : QGraphicsEffect(parent) {}

void VLScaleEffect::setScale(double scale) {
    if (scale == scale_) {
        return;
    }
    scale_ = scale;
    // Without this, Qt would keep the old bounds and could clip the grown drawing or leave its
    // edges behind.
    updateBoundingRect();
    update();
}

QRectF VLScaleEffect::boundingRectFor(const QRectF& rect) const {
    if (scale_ <= 1.0) {
        return rect;
    }
    const QPointF centre = rect.center();
    const QSizeF size = rect.size() * scale_;
    // A 100 by 40 rectangle at scale 1.1 becomes 110 by 44, reaching 5 and 2 further on each side.
    return QRectF(centre - QPointF(size.width(), size.height()) / 2, size);
}

void VLScaleEffect::draw(QPainter* painter) {
    if (scale_ == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint origin;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &origin);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(origin, source);
    painter->restore();
}

} // namespace velmora
