/*
 * Paints a translucent rounded rectangle behind whatever layout is set on the widget.
 */
#include "MeetingsPanel.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

MeetingsPanel::MeetingsPanel(int padding, double radius, QWidget* parent)
    : QWidget(parent), padding_(padding), radius_(radius) {
    setContentsMargins(padding, padding, padding, padding);
}

void MeetingsPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    // rect() takes no account of the contents margins, so the fill covers the padding too and
    // reaches the widget's edges.
    fill.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(fill, VLColor::withOpacity(VLColor::surfaceElevated(), fillOpacity));
}

} // namespace velmora
