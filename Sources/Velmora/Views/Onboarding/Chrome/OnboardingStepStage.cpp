/*
 * Hosts the onboarding steps in one scroll area and swaps between them. Steps share the same grid
 * cells of a host widget, so during a transition the old and the new one overlap until the old one
 * has left and is deleted. A driver animates the scroll position by feeding its value to the
 * vertical scroll bar.
 */
#include "OnboardingStepStage.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QScrollBar>

namespace velmora {
namespace {

// Carries the mark from centreVertically() to present() as a dynamic property, so plain QWidgets
// can be marked without a common base class.
constexpr const char* centredProperty = "onboardingCentredStep";

} // namespace

OnboardingStepStage::OnboardingStepStage(ContinuousClock& clock, bool reduceMotion, QWidget* parent)
    : VLScrollArea(parent)
    , clock_(clock)
    , reduceMotion_(reduceMotion)
    , host_(new QWidget)
    , grid_(new QGridLayout(host_))
    , scroll_(new VLAnimationDriver(clock, 0.0, this)) {
    setObjectName(QStringLiteral("onboardingStepArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host_->setObjectName(QStringLiteral("onboardingStepHost"));
    grid_->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xLarge, VLSpacing::xxLarge,
                              VLSpacing::xLarge);
    // The second row takes the spare height, which holds an ordinary step in row 0 at the top. A
    // centred step spans both rows and so has the whole height to sit in.
    grid_->setRowStretch(1, 1);
    setWidget(host_);
    viewport()->setAutoFillBackground(false);
    host_->setAutoFillBackground(false);
    connect(scroll_, &VLAnimationDriver::valueChanged, this,
            [this](double value) { verticalScrollBar()->setValue(qRound(value)); });
}

OnboardingStepStage::~OnboardingStepStage() = default;

void OnboardingStepStage::centreVertically(QWidget& step) {
    // Read only when present() places the step, so mark it before presenting it.
    step.setProperty(centredProperty, true);
}

void OnboardingStepStage::present(std::unique_ptr<QWidget> content) {
    // Ownership moves from the unique_ptr to host_, the Qt parent set on the next line.
    QWidget* incoming = content.release();
    incoming->setParent(host_);
    if (incoming->property(centredProperty).toBool()) {
        grid_->addWidget(incoming, 0, 0, 2, 1, Qt::AlignVCenter);
    } else {
        grid_->addWidget(incoming, 0, 0);
    }
    // Null on the first call, and also when the previous step was deleted elsewhere, since
    // current_ is a QPointer. Either way there is nothing to animate out.
    QWidget* outgoing = current_.data();
    current_ = incoming;
    if (outgoing == nullptr) {
        incoming->show();
        return;
    }
    const VLTransition enter =
        VLTransition::moveAndFade(VLTransition::Edge::trailing).forReducedMotion(reduceMotion_);
    const VLTransition leave =
        VLTransition::moveAndFade(VLTransition::Edge::leading).forReducedMotion(reduceMotion_);
    auto* entering = new VLAnimatedVisibility(*incoming, enter, false, clock_);
    entering->setPresented(true, VLAnimation::gentle());
    auto* leaving = new VLAnimatedVisibility(*outgoing, leave, true, clock_);
    leaving->leaveAndDelete(VLAnimation::gentle());
    scrollToTop();
}

// Call this after present(), whose scroll to the top the jump below replaces.
void OnboardingStepStage::bringIntoView(QWidget& widget, int margin) {
    // A step that has just arrived is not laid out yet: lay it out first, so
    // the widget is where it will be drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scroll_->jumpTo(verticalScrollBar()->value());
    ensureWidgetVisible(&widget, 0, margin);
}

void OnboardingStepStage::scrollToTop() {
    // The user can move the bar without the driver, leaving the driver's value stale. Syncing
    // first lets a bar at 300 glide from 300 to 0 without a leap.
    scroll_->jumpTo(verticalScrollBar()->value());
    scroll_->animateTo(0.0, VLAnimation::gentle());
}

} // namespace velmora
