#pragma once

#include "VLTransition.h"

#include <QGraphicsEffect>

namespace velmora {

// Draws a widget (children included) as one frame of a transition: faded,
// shifted and scaled about its centre, clipped to the widget's own
// rectangle so a moving view never draws over its neighbours.
class VLTransitionEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit VLTransitionEffect(QObject* parent = nullptr);

    void setFrame(const VLTransition::Frame& frame);
    const VLTransition::Frame& frame() const { return frame_; }

protected:
    void draw(QPainter* painter) override;

private:
    VLTransition::Frame frame_;
};

} // namespace velmora
