/*
 * Paints a rounded surface that brightens on hover and keeps a separate shadow widget for it.
 * Enter and leave events go through setHovered to the animation driver, whose value changes ask
 * for a repaint; painting then reads the driver's current value through fillColor. The elevation
 * is fixed at construction and picks the base colour and the shadow's blur and offset.
 */
#include "VLCard.h"

#include "VLCardShadow.h"
#include "VLColor.h"
#include "VLRadius.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

VLCard::VLCard(CardElevation elevation, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), elevation_(elevation), driver_(new VLAnimationDriver(clock, 0.0, this)) {
    setAttribute(Qt::WA_Hover);
    shadow_ = new VLCardShadow(*this, shadowRadius(elevation), shadowOffset(elevation),
                               shadowColor(), VLRadius::card);
    connect(driver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
}

// The shadow is the card's sibling, so Qt does not delete it as a child of the card. The QPointer
// turns null if the shadow went first, and deleting null does nothing.
VLCard::~VLCard() {
    // The parent may already have deleted the shadow among its children.
    delete shadow_.data();
}

const VLCardShadow& VLCard::shadow() const {
    return *shadow_;
}

double VLCard::brightness() const {
    return driver_->value();
}

QColor VLCard::fillColor() const {
    const QColor& base =
        elevation_ == CardElevation::raised ? VLColor::surfaceRaised() : VLColor::surfaceElevated();
    return VLColor::brightened(base, brightness());
}

double VLCard::shadowRadius(CardElevation elevation) {
    return elevation == CardElevation::raised ? 16 : 8;
}

QPointF VLCard::shadowOffset(CardElevation elevation) {
    return elevation == CardElevation::raised ? QPointF(0, 4) : QPointF(0, 2);
}

QColor VLCard::shadowColor() {
    return VLColor::withOpacity(VLColor::backgroundDark(), 0.1);
}

void VLCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), VLRadius::card, VLRadius::card);
    painter.fillPath(outline, fillColor());
}

void VLCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void VLCard::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void VLCard::setHovered(bool hovered) {
    // A repeated enter or leave changes nothing, so it does not start the animation again.
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    driver_->animateTo(hovered ? hoverBrightness : 0.0, VLAnimation::quick());
}

} // namespace velmora
