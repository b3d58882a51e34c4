/*
 * Shows and hides a widget by way of a progress between 0 (gone) and 1 (there). A request starts
 * the driver, whose values go through apply() into a graphics effect; its end leads to settle(),
 * which drops the effect and sets the real visibility. A leaving widget therefore stays visible
 * until its animation is over, while presented_ already holds the requested state.
 */
#include "VLAnimatedVisibility.h"

#include "VLAnimationDriver.h"
#include "VLTransitionEffect.h"

#include <QWidget>

namespace velmora {

VLAnimatedVisibility::VLAnimatedVisibility(QWidget& target, VLTransition transition, bool presented,
                                           ContinuousClock& clock)
    : QObject(&target)
    , target_(target)
    , transition_(transition)
    , driver_(new VLAnimationDriver(clock, presented ? 1.0 : 0.0, this))
    , presented_(presented) {
    target_.setVisible(presented);
    connect(driver_, &VLAnimationDriver::valueChanged, this, &VLAnimatedVisibility::apply);
    connect(driver_, &VLAnimationDriver::finished, this, &VLAnimatedVisibility::settle);
}

VLAnimatedVisibility::~VLAnimatedVisibility() = default;

void VLAnimatedVisibility::setPresented(bool presented, const VLAnimationPreset& animation) {
    // A widget asked back while it leaves must not be deleted at the end.
    if (presented) {
        deleteWhenLeft_ = false;
    }
    if (presented == presented_) {
        // Both being equal means a mismatch: presented but hidden, or not presented but not
        // hidden.
        if (!driver_->isAnimating() && presented == target_.isHidden()) {
            // Shown or hidden behind its back: take the requested state.
            setPresentedImmediately(presented);
        }
        return;
    }
    presented_ = presented;
    if (!canAnimate() || (!presented && target_.isHidden())) {
        setPresentedImmediately(presented);
        return;
    }
    if (!effect_) {
        effect_ = new VLTransitionEffect(&target_);
        target_.setGraphicsEffect(effect_);
    }
    // A hidden widget starts from 0, set before show() so that it does not flash up at an old
    // progress. One still leaving is not hidden and keeps its progress.
    if (presented && target_.isHidden()) {
        driver_->jumpTo(0.0);
        target_.show();
    }
    driver_->animateTo(presented ? 1.0 : 0.0, animation);
}

void VLAnimatedVisibility::setPresentedImmediately(bool presented) {
    presented_ = presented;
    driver_->jumpTo(presented ? 1.0 : 0.0);
    settle();
}

// Replays the entrance of a widget that is already there; settled() is emitted again at its end.
void VLAnimatedVisibility::reenter(const VLAnimationPreset& animation) {
    if (!presented_ || target_.isHidden() || !canAnimate()) {
        return;
    }
    if (!effect_) {
        effect_ = new VLTransitionEffect(&target_);
        target_.setGraphicsEffect(effect_);
    }
    driver_->animate(0.0, 1.0, animation);
}

void VLAnimatedVisibility::leaveAndDelete(const VLAnimationPreset& animation) {
    // Set before anything else, as setPresented() may settle at once and settle() reads it.
    deleteWhenLeft_ = true;
    // Already gone: setPresented() would see no change and might never reach settle(), so the
    // deletion is requested from here.
    if (!presented_ && !driver_->isAnimating()) {
        settle();
        return;
    }
    setPresented(false, animation);
}

bool VLAnimatedVisibility::isTransitioning() const {
    return driver_->isAnimating();
}

double VLAnimatedVisibility::progress() const {
    return driver_->value();
}

VLTransition::Frame VLAnimatedVisibility::currentFrame() const {
    return transition_.frameAt(driver_->value(), target_.size());
}

void VLAnimatedVisibility::apply(double progress) {
    if (effect_) {
        effect_->setFrame(transition_.frameAt(progress, target_.size()));
    }
}

void VLAnimatedVisibility::settle() {
    removeEffect();
    target_.setVisible(presented_);
    if (!presented_ && deleteWhenLeft_) {
        // Not deleted directly: this can run inside the driver's finished signal, and the driver
        // and this object go with the target. The signal below is still emitted first.
        target_.deleteLater();
    }
    Q_EMIT settled(presented_);
}

bool VLAnimatedVisibility::canAnimate() const {
    // A widget drawn through an effect of its own keeps it; it changes at once.
    return target_.graphicsEffect() == nullptr || target_.graphicsEffect() == effect_;
}

void VLAnimatedVisibility::removeEffect() {
    if (effect_) {
        // The widget deletes the effect it drops.
        target_.setGraphicsEffect(nullptr);
    }
}

} // namespace velmora
