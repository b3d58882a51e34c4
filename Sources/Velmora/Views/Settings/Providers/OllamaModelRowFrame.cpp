/*
 * Fills a row's background from two inputs, the chosen flag and the current value of a hover
 * animation. Enter and leave events only set the animation's target; its value changes schedule
 * the repaints, and painting asks for the colour afresh each time.
 */
#include "OllamaModelRowFrame.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmora {

OllamaModelRowFrame::OllamaModelRowFrame(ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock)
    , layout_(new QHBoxLayout(this))
    , hover_(new VLAnimationDriver(clock, 0.0, this)) {
    layout_->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                verticalPadding);
    layout_->setSpacing(VLSpacing::medium);
    setAttribute(Qt::WA_Hover);
    connect(hover_, &VLAnimationDriver::valueChanged, this, [this] { update(); });
}

OllamaModelRowFrame::~OllamaModelRowFrame() = default;

QColor OllamaModelRowFrame::backgroundColor() const {
    // The tint wins over hover: a chosen row looks the same with the pointer on it, though the
    // hover value keeps moving underneath.
    if (selectedTint_) {
        return VLColor::withOpacity(VLColor::primary(), selectedTintOpacity);
    }
    // At a hover value of 0.5 this gives 0.5 * 0.5 = 0.25 opacity; at 0 the fill is fully
    // transparent and paintEvent skips it.
    return VLColor::withOpacity(VLColor::surface(), hoverOpacity * hover_->value());
}

void OllamaModelRowFrame::setSelectedTint(bool selected) {
    if (selected != selectedTint_) {
        selectedTint_ = selected;
        update();
    }
}

void OllamaModelRowFrame::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void OllamaModelRowFrame::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void OllamaModelRowFrame::paintEvent(QPaintEvent*) {
    const QColor background = backgroundColor();
    if (background.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), background);
    }
}

void OllamaModelRowFrame::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    hover_->animateTo(hovered ? 1.0 : 0.0, VLAnimation::quick());
}

} // namespace velmora
