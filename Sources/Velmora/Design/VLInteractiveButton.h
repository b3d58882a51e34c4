#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPushButton>

namespace velmora {

class VLAnimationDriver;

// A push button drawn at 0.97 of its size about its centre while pressed,
// springing back to full size on release (the quick spring). Its look is
// otherwise the button's own; components with a label of their own
// override paintContent().
class VLInteractiveButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr double pressedScale = 0.97;

    VLInteractiveButton(QWidget* parent, ContinuousClock& clock);
    VLInteractiveButton(const QString& text, QWidget* parent, ContinuousClock& clock);
    ~VLInteractiveButton() override;

    // The scale the label is drawn at now.
    double scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the label in widget coordinates; the painter is already scaled.
    virtual void paintContent(QPainter& painter);

    ContinuousClock& clock() const { return clock_; }

private:
    ContinuousClock& clock_;
    VLAnimationDriver* scaleDriver_;
};

} // namespace velmora
