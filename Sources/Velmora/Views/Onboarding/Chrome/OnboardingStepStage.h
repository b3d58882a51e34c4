#pragma once

#include "Velmora/Design/VLScrollArea.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>

#include <memory>

class QGridLayout;

namespace velmora {

class VLAnimationDriver;

// The scrolling area the steps are shown in. A new step slides in from the
// trailing edge while the old one slides out towards the leading edge, both
// fading, along the gentle curve (plain fades under reduced motion), and
// the area scrolls back to its top.
class OnboardingStepStage : public VLScrollArea {
    Q_OBJECT

public:
    OnboardingStepStage(ContinuousClock& clock, bool reduceMotion, QWidget* parent = nullptr);
    ~OnboardingStepStage() override;

    // Shows `content` in place of the current step: at once the first time,
    // through the transition afterwards.
    void present(std::unique_ptr<QWidget> content);
    // Marks a short step (a welcome, a closing summary) to sit in the middle
    // of the area instead of at its top, with the room shared above and below.
    static void centreVertically(QWidget& step);
    // Scrolls `widget` of the current step into view, with `margin` around
    // it, in place of going back to the top.
    void bringIntoView(QWidget& widget, int margin);
    QWidget* currentContent() const { return current_; }

private:
    void scrollToTop();

    ContinuousClock& clock_;
    const bool reduceMotion_;
    QWidget* host_;
    QGridLayout* grid_;
    QPointer<QWidget> current_;
    VLAnimationDriver* scroll_;
};

} // namespace velmora
