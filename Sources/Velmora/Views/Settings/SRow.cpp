/*
 * Fades a rounded background behind a settings row as the pointer enters and leaves. The enter and
 * leave events go through setHovered, which sends the driver towards 1 or 0; each change of its
 * value schedules a repaint, and paintEvent draws the fill for the value at that moment.
 */
#include "SRow.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

SRow::SRow(QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), driver_(new VLAnimationDriver(clock, 0.0, this)) {
    setAttribute(Qt::WA_Hover);
    connect(driver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
}

SRow::SRow(QWidget* content, QWidget* parent, ContinuousClock& clock) : SRow(parent, clock) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    layout->setSpacing(0);
    layout->addWidget(content, 1);
}

SRow::SRow(QLayout* content, QWidget* parent, ContinuousClock& clock) : SRow(parent, clock) {
    // Replaces whatever margins the given layout had, so both kinds of content sit at the same
    // insets.
    content->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setLayout(content);
}

SRow::~SRow() = default;

double SRow::highlight() const {
    // A spring can overshoot its target; a value of 1.04 is held at 1 and -0.02 at 0.
    return std::clamp(driver_->value(), 0.0, 1.0);
}

QColor SRow::fillColor() const {
    // Halfway through the fade the opacity is 0.5 * 0.5 = 0.25.
    return VLColor::withOpacity(VLColor::surface(), hoverOpacity * highlight());
}

void SRow::paintEvent(QPaintEvent*) {
    const QColor fill = fillColor();
    if (fill.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, fill);
}

void SRow::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void SRow::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void SRow::setHovered(bool hovered) {
    // A repeated state starts no new animation.
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    driver_->animateTo(hovered ? 1.0 : 0.0, VLAnimation::quick());
}

} // namespace velmora
