/*
 * Turns one driver value, animated from 0 to 1, into the dot's size and opacity: each change asks
 * for a repaint, which reads both back. Showing starts the animation and hiding resets the value,
 * so each showing begins with a full-size, opaque dot.
 */
#include "MenuBarPulseDot.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"

#include <QPainter>

namespace velmora {
namespace {

constexpr double pulsedScale = 1.4;
constexpr double pulsedOpacity = 0.5;

} // namespace

MenuBarPulseDot::MenuBarPulseDot(bool reduceMotion, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), reduceMotion_(reduceMotion), driver_(new VLAnimationDriver(clock, 0, this)) {
    setObjectName(QStringLiteral("recordingPulseDot"));
    // Room for the swollen dot, so it is never clipped.
    const int side = static_cast<int>(diameter * pulsedScale) + 2;
    // 8 times 1.4 is 11.2, cut to 11, and 2 more make a side of 13.
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(driver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
}

bool MenuBarPulseDot::isPulsing() const {
    return driver_->isAnimating();
}

double MenuBarPulseDot::scale() const {
    // Halfway, at 0.5, the scale is 1.2 and the opacity 0.75.
    return 1.0 + (pulsedScale - 1.0) * driver_->value();
}

double MenuBarPulseDot::opacity() const {
    return 1.0 - (1.0 - pulsedOpacity) * driver_->value();
}

void MenuBarPulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event during a running pulse does not restart it. With reduced motion the value stays
    // 0, which means scale 1 and opacity 1.
    if (!reduceMotion_ && !driver_->isAnimating()) {
        driver_->animate(0, 1, VLAnimation::pausedPulse());
    }
}

void MenuBarPulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    driver_->jumpTo(0);
}

void MenuBarPulseDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(opacity());
    painter.setBrush(VLColor::error());
    const double radius = diameter * scale() / 2;
    painter.drawEllipse(QRectF(rect()).center(), radius, radius);
}

} // namespace velmora
