/*
 * Shrinks a push button's drawing while it is held down. The pressed and released signals give the
 * driver its target, each value it reports asks for a repaint, and paintEvent() scales the painter
 * before handing it to paintContent(). Only the picture changes; the geometry and the clickable
 * area stay as they are.
 */
#include "VLInteractiveButton.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace velmora {

VLInteractiveButton::VLInteractiveButton(QWidget* parent, ContinuousClock& clock)
    : VLInteractiveButton(QString(), parent, clock) {}

VLInteractiveButton::VLInteractiveButton(const QString& text, QWidget* parent,
                                         ContinuousClock& clock)
    : QPushButton(text, parent)
    , clock_(clock)
    , scaleDriver_(new VLAnimationDriver(clock, 1.0, this)) {
    // The overload without parameters is picked and the signal's value dropped, since painting
    // reads it through scale().
    connect(scaleDriver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this,
            [this] { scaleDriver_->animateTo(pressedScale, VLAnimation::quick()); });
    connect(this, &QAbstractButton::released, this,
            [this] { scaleDriver_->animateTo(1.0, VLAnimation::quick()); });
}

VLInteractiveButton::~VLInteractiveButton() = default;

double VLInteractiveButton::scale() const {
    return scaleDriver_->value();
}

void VLInteractiveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = scale();
    if (factor != 1.0) {
        const QPointF centre = QRectF(rect()).center();
        // Moving the centre to the origin and back keeps it in place: at 0.97 a button 100 wide is
        // drawn from 1.5 to 98.5.
        painter.translate(centre);
        painter.scale(factor, factor);
        painter.translate(-centre);
    }
    paintContent(painter);
}

void VLInteractiveButton::paintContent(QPainter& painter) {
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

} // namespace velmora
