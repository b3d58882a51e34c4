/*
 * Computes the animated number from the clock on demand instead of accumulating steps, so late or
 * missed ticks don't distort the motion. The ticker only decides when listeners hear of a new
 * value, and stops once the preset has finished.
 */
#include "VLAnimationDriver.h"

namespace velmora {

VLAnimationDriver::VLAnimationDriver(ContinuousClock& clock, double initialValue, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , restingValue_(initialValue)
    , ticker_(clock, VLFrameTicker::sixtyPerSecond, [this] { tick(); }) {}

VLAnimationDriver::~VLAnimationDriver() = default;

void VLAnimationDriver::animateTo(double target, const VLAnimationPreset& preset) {
    // Reading the value before the old animation is replaced makes a change of target start where
    // the number stands; its speed is not carried over.
    animate(value(), target, preset);
}

void VLAnimationDriver::animate(double from, double to, const VLAnimationPreset& preset) {
    animation_ = Animation{from, to, preset, clock_.now()};
    ticker_.start();
    Q_EMIT valueChanged(from);
}

void VLAnimationDriver::jumpTo(double value) {
    animation_.reset();
    ticker_.stop();
    restingValue_ = value;
    Q_EMIT valueChanged(value);
}

double VLAnimationDriver::valueAt(ContinuousClock::Instant instant) const {
    if (!animation_) {
        return restingValue_;
    }
    const double progress = animation_->preset.progress(instant - animation_->start);
    return animation_->from + (animation_->to - animation_->from) * progress;
}

double VLAnimationDriver::targetValue() const {
    return animation_ ? animation_->to : restingValue_;
}

void VLAnimationDriver::tick() {
    if (!animation_) {
        ticker_.stop();
        return;
    }
    if (!animation_->preset.isFinished(clock_.now() - animation_->start)) {
        Q_EMIT valueChanged(value());
        return;
    }
    // The resting state is complete before the signals go out, so a slot of valueChanged finds
    // isAnimating() false and may start the next animation.
    restingValue_ = animation_->to;
    animation_.reset();
    ticker_.stop();
    Q_EMIT valueChanged(restingValue_);
    Q_EMIT finished();
}

} // namespace velmora
