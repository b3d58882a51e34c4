/*
 * Paints a fixed word on a tinted capsule, and sizes itself from the same text and font it paints
 * with, so the two must change together.
 */
#include "ExperimentalBetaBadge.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {

ExperimentalBetaBadge::ExperimentalBetaBadge(QWidget* parent) : QWidget(parent) {
    // The word is painted rather than held in a label, so assistive tools learn it from this name.
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ExperimentalBetaBadge::text() {
    return QStringLiteral("Beta");
}

QFont ExperimentalBetaBadge::textFont() {
    return VLFont::font(VLTypeSize::tag, QFont::DemiBold);
}

// Rounds up so that fractional text is not clipped, then pads both sides: a text 23.4 wide gives
// 24 + 2 * 8 = 40.
QSize ExperimentalBetaBadge::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return QSize(qCeil(metrics.horizontalAdvance(text())) + 2 * horizontalPadding,
                 qCeil(metrics.height()) + 2 * verticalPadding);
}

void ExperimentalBetaBadge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, VLRadius::capsule(bounds), VLRadius::capsule(bounds));
    painter.fillPath(capsule, VLColor::withOpacity(VLColor::accent(), fillOpacity));
    painter.setFont(textFont());
    painter.setPen(VLColor::accent());
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace velmora
