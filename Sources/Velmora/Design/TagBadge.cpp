/*
 * Draws a short text centred on a filled, rounded rectangle, in a widget that stays at the size of
 * its text. Measuring and painting take their font from the same function, so the box fits the
 * words drawn in it.
 */
#include "TagBadge.h"

#include "VLColor.h"
#include "VLFont.h"
#include "VLRadius.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

TagBadge::TagBadge(QString label, QColor color, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), color_(std::move(color)) {
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont TagBadge::labelFont() {
    return VLFont::font(VLTypeSize::tag, QFont::DemiBold);
}

QSize TagBadge::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Rounded up so a fractional advance is not cut: 20.3 counts as 21 before the padding is added
    // on both sides.
    return QSize(qCeil(metrics.horizontalAdvance(label_)) + 2 * VLSpacing::xSmall,
                 qCeil(metrics.height()) + 2 * VLSpacing::hairline);
}

void TagBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), VLRadius::tag, VLRadius::tag);
    painter.fillPath(shape, color_);
    painter.setFont(labelFont());
    painter.setPen(VLColor::backgroundDark());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, label_);
}

} // namespace velmora
