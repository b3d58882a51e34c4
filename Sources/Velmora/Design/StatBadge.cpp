/*
 * Paints a value line above a label line and animates between the old and the new value. setValue
 * keeps the outgoing text and restarts the driver from 0; each step of the driver requests a
 * repaint, and paintEvent reads the progress to place both texts. Changes to either text also
 * refresh the accessible name and the layout size.
 */
#include "StatBadge.h"

#include "VLColor.h"
#include "VLFont.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace velmora {

StatBadge::StatBadge(QString label, QString value, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent)
    , label_(std::move(label))
    , value_(std::move(value))
    , roll_(new VLAnimationDriver(clock, 1.0, this)) {
    setAccessibleName(accessibleText(label_, value_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(roll_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
}

StatBadge::~StatBadge() = default;

double StatBadge::rollProgress() const {
    return roll_->value();
}

void StatBadge::setValue(const QString& value) {
    if (value == value_) {
        return;
    }
    // The outgoing text must be kept before the new one replaces it, as paintEvent draws both. A
    // change in the middle of a roll starts again at 0, with the latest value as the one that
    // leaves.
    previousValue_ = std::exchange(value_, value);
    roll_->animate(0.0, 1.0, VLAnimation::quick());
    setAccessibleName(accessibleText(label_, value_));
    // The fixed size policy ties the badge to sizeHint, so the layout has to ask for it again when
    // a text changes.
    updateGeometry();
    update();
}

void StatBadge::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    label_ = label;
    setAccessibleName(accessibleText(label_, value_));
    updateGeometry();
    update();
}

QFont StatBadge::valueFont() {
    return VLFont::font(VLTypeSize::headline, QFont::DemiBold, VLFont::Design::rounded);
}

QFont StatBadge::labelFont() {
    return VLFont::font(VLTypeSize::caption);
}

QString StatBadge::accessibleText(const QString& label, const QString& value) {
    return label + QStringLiteral(": ") + value;
}

// As wide as the wider text, rounded up so that a fraction of a pixel cuts nothing off. During a
// roll the old value is not measured.
QSize StatBadge::sizeHint() const {
    const QFontMetricsF valueMetrics(valueFont());
    const QFontMetricsF labelMetrics(labelFont());
    const double width =
        std::max(valueMetrics.horizontalAdvance(value_), labelMetrics.horizontalAdvance(label_));
    const double height = valueMetrics.height() + VLSpacing::hairline + labelMetrics.height();
    return QSize(qCeil(width), qCeil(height));
}

void StatBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF valueMetrics(valueFont());
    const QFontMetricsF labelMetrics(labelFont());
    const double contentHeight =
        valueMetrics.height() + VLSpacing::hairline + labelMetrics.height();
    // Centres the two lines and their gap when the badge is taller than its content.
    const double top = (height() - contentHeight) / 2;
    const QRectF valueArea(0, top, width(), valueMetrics.height());
    painter.setFont(valueFont());
    painter.setPen(VLColor::textPrimary());
    // Keeps both opacities within 0 to 1, whatever the driver reports.
    const double progress = std::clamp(rollProgress(), 0.0, 1.0);
    if (progress < 1.0) {
        // The old value leaves upwards and fades while the new one rises
        // into place, both clipped to the value's line.
        painter.save();
        painter.setClipRect(valueArea);
        const double travel = valueArea.height();
        painter.setOpacity(1.0 - progress);
        painter.drawText(valueArea.translated(0, -travel * progress), Qt::AlignCenter,
                         previousValue_);
        painter.setOpacity(progress);
        painter.drawText(valueArea.translated(0, travel * (1.0 - progress)), Qt::AlignCenter,
                         value_);
        painter.restore();
    } else {
        painter.drawText(valueArea, Qt::AlignCenter, value_);
    }
    painter.setFont(labelFont());
    painter.setPen(VLColor::textTertiary());
    painter.drawText(QRectF(0, top + valueMetrics.height() + VLSpacing::hairline, width(),
                            labelMetrics.height()),
                     Qt::AlignCenter, label_);
}

} // namespace velmora
