/*
 * Turns a widget's enter and leave events into a change of brightness. The event filter reports to
 * setHovered(), which starts the animation, and the driver passes each new value to the effect the
 * widget is drawn through.
 */
#include "VLHoverStyle.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLBrightnessEffect.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

VLHoverStyle* VLHoverStyle::apply(QWidget& widget, ContinuousClock& clock) {
    // Parented to the widget, which deletes it.
    return new VLHoverStyle(widget, clock);
}

VLHoverStyle::VLHoverStyle(QWidget& widget, ContinuousClock& clock)
    : QObject(&widget)
    , effect_(new VLBrightnessEffect(&widget))
    , driver_(new VLAnimationDriver(clock, 0.0, this)) {
    // The widget takes ownership of the effect and deletes one set earlier.
    widget.setGraphicsEffect(effect_);
    widget.setAttribute(Qt::WA_Hover);
    widget.installEventFilter(this);
    connect(driver_, &VLAnimationDriver::valueChanged, effect_, &VLBrightnessEffect::setBrightness);
}

double VLHoverStyle::brightness() const {
    return driver_->value();
}

bool VLHoverStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        setHovered(true);
    } else if (event->type() == QEvent::Leave) {
        setHovered(false);
    }
    return QObject::eventFilter(watched, event);
}

void VLHoverStyle::setHovered(bool hovered) {
    // A repeated enter or leave must not start the animation again.
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    // Leaving before the rise has finished simply gives the driver a new target.
    driver_->animateTo(hovered ? hoverBrightness : 0.0, VLAnimation::quick());
}

} // namespace velmora
