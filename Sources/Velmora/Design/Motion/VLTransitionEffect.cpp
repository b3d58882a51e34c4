/*
 * Paints the source widget's pixmap through one stored transition frame; setFrame stores a new
 * frame and asks for a repaint, which draw then carries out.
 */
#include "VLTransitionEffect.h"

#include <QPainter>

namespace velmora {

VLTransitionEffect::VLTransitionEffect(QObject* parent) : QGraphicsEffect(parent) {}

void VLTransitionEffect::setFrame(const VLTransition::Frame& frame) {
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    update();
}

void VLTransitionEffect::draw(QPainter* painter) {
    if (frame_.isIdentity()) {
        drawSource(painter);
        return;
    }
    if (frame_.opacity <= 0.0) {
        return;
    }
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin);
    if (pixmap.isNull()) {
        return;
    }
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    // Clipped before the transforms, so the clip stays at the widget's resting place.
    painter->setClipRect(bounds, Qt::IntersectClip);
    painter->setOpacity(painter->opacity() * frame_.opacity);
    painter->translate(frame_.offset);
    // Transforms reach the pixmap in reverse order: centre to the origin, scale, back again, then
    // the offset, which therefore stays unscaled.
    painter->translate(centre);
    painter->scale(frame_.scale, frame_.scale);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, frame_.scale != 1.0);
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}

} // namespace velmora
