/*
 * Paints a short title on a tinted capsule and sizes itself to fit that title. sizeHint measures
 * with the same titleFont that paintEvent draws with, so a change to the font has to go through
 * that method or the text may no longer fit.
 */
#include "MeetingsAvailabilityBadge.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace velmora {

MeetingsAvailabilityBadge::MeetingsAvailabilityBadge(QString title, QColor tint, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), tint_(std::move(tint)) {
    setAccessibleName(title_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MeetingsAvailabilityBadge::setContent(const QString& title, const QColor& tint) {
    if (title == title_ && tint == tint_) {
        return;
    }
    title_ = title;
    tint_ = tint;
    setAccessibleName(title_);
    // The fixed size policy makes sizeHint the badge's actual size, so the layout has to ask for
    // it again when the title changes. update() is still needed for a new tint of the same size.
    updateGeometry();
    update();
}

QFont MeetingsAvailabilityBadge::titleFont() {
    return VLFont::font(VLTypeSize::caption, QFont::DemiBold);
}

QSize MeetingsAvailabilityBadge::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // Rounds up before adding the padding: a title 40.3 wide counts as 41, so its last glyph is
    // not cut off.
    return QSize(qCeil(metrics.horizontalAdvance(title_)) + 2 * VLSpacing::small,
                 qCeil(metrics.height()) + 2 * VLSpacing::xSmall);
}

void MeetingsAvailabilityBadge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, VLRadius::capsule(bounds), VLRadius::capsule(bounds));
    painter.fillPath(capsule, VLColor::withOpacity(tint_, fillOpacity));
    painter.setFont(titleFont());
    painter.setPen(tint_);
    painter.drawText(bounds, Qt::AlignCenter, title_);
}

} // namespace velmora
