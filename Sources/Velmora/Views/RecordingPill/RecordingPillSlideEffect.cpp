/*
 * Draws its source faded and shifted down according to a progress value, repainting whenever that
 * is set; at the default of 1 the row is drawn in place at full opacity.
 */
#include "RecordingPillSlideEffect.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

RecordingPillSlideEffect::RecordingPillSlideEffect(bool slides, QObject* parent)
    : QGraphicsEffect(parent), slides_(slides) {}

void RecordingPillSlideEffect::setProgress(double progress) {
    progress_ = progress;
    update();
}

double RecordingPillSlideEffect::offset(double rowHeight) const {
    // At progress 0.25 a 20 px row sits 15 px low; the clamp keeps values past 1 from lifting it
    // above its place.
    return slides_ ? (1.0 - std::clamp(progress_, 0.0, 1.0)) * rowHeight : 0.0;
}

void RecordingPillSlideEffect::draw(QPainter* painter) {
    QPoint origin;
    const QPixmap row = sourcePixmap(Qt::LogicalCoordinates, &origin);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setClipRect(bounds);
    painter->setOpacity(std::clamp(progress_, 0.0, 1.0));
    painter->drawPixmap(QPointF(origin) + QPointF(0, offset(bounds.height())), row);
    painter->restore();
}

} // namespace velmora
