/*
 * Paints one antialiased circle that fills a fixed 6 × 6 widget in the colour given at
 * construction, with no outline that would widen it.
 */
#include "RecordingPillStateDot.h"

#include <QPainter>

namespace velmora {

RecordingPillStateDot::RecordingPillStateDot(QColor color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setFixedSize(6, 6);
}

void RecordingPillStateDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(rect());
}

} // namespace velmora
