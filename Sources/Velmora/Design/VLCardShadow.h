#pragma once

#include "Velmora/Design/Motion/VLTransition.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace velmora {

// The soft shadow of a card, painted behind it. Lives next to the card (same
// parent, stacked just under it), follows its geometry, visibility and
// parent, and lets the shadow spread outside the card's own rectangle. The
// blurred shape is rendered once per size and reused for every paint, so a
// child of the card repainting costs only a copy of the exposed pixels. A
// long card (a list of hundreds of rows) renders the shadow of a short one
// and stretches its uniform middle, so its cost does not grow with length.
// While the card enters or leaves through a transition, the shadow is
// drawn at the same step.
class VLCardShadow : public QWidget {
    Q_OBJECT

public:
    // `blurRadius` is the radius of the soft edge (the blur's standard
    // deviation is half of it); `cornerRadius` rounds the shape like the card.
    VLCardShadow(QWidget& card, double blurRadius, QPointF offset, QColor color,
                 double cornerRadius);

    double blurRadius() const { return blurRadius_; }
    QPointF offset() const { return offset_; }
    QColor color() const { return color_; }
    // How many times the blurred shape has been rendered.
    int renderCount() const { return renderCount_; }
    // How far the shadow reaches beyond each side of the card.
    int margin() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followParent();
    void followGeometry();
    void followVisibility();
    // The size the blurred shape is rendered at: the shadow's own, or, along
    // a long side, the two ends with one uniform line between them.
    QSize renderedSize() const;
    const QImage& renderedShadow();
    // The step of the transition the card is drawn at; identity at rest.
    VLTransition::Frame transitionFrame() const;

    QPointer<QWidget> card_;
    const double blurRadius_;
    const QPointF offset_;
    const QColor color_;
    const double cornerRadius_;
    QImage cache_;
    QPixmap slices_;
    int renderCount_ = 0;
    VLTransition::Frame paintedFrame_;
};

} // namespace velmora
