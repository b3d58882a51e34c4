/*
 * Turns springs and timed eases into one form, a QEasingCurve over a fixed duration, which
 * progress() samples for a given time and configure() passes to a QVariantAnimation. For a spring,
 * settleDuration() first fixes the length, and springPosition() then gives the curve over that
 * length.
 */
#include "VLAnimationPreset.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

constexpr double settleTolerance = 0.001;

// One forward and one backward pass of the standard ease-in-out, for a
// QVariantAnimation that loops over the whole cycle.
qreal autoreversedEaseInOut(qreal progress) {
    static const QEasingCurve curve = VLAnimationPreset::easeInOut();
    // Folds the cycle in two: 0.25 and 0.75 both give phase 0.5, and the start and end both give
    // 0, so a loop restarts without a jump.
    const qreal phase = progress < 0.5 ? progress * 2 : 2 - progress * 2;
    return curve.valueForProgress(phase);
}

} // namespace

VLAnimationPreset::VLAnimationPreset(QEasingCurve curve, Duration duration, bool repeatsForever)
    : curve_(std::move(curve)), duration_(duration), repeatsForever_(repeatsForever) {}

VLAnimationPreset VLAnimationPreset::timed(const QEasingCurve& curve, Duration duration,
                                           bool repeatsForeverAutoreversing) {
    // At least one nanosecond, because progress() divides by the duration and takes a remainder
    // with it.
    return VLAnimationPreset(curve, std::max(duration, Duration(1)), repeatsForeverAutoreversing);
}

QEasingCurve VLAnimationPreset::customCurve(QEasingCurve::EasingFunction function) {
    QEasingCurve curve;
    // Qt takes a plain function pointer here, which cannot carry captured spring parameters.
    curve.setCustomType(function);
    return curve;
}

QEasingCurve VLAnimationPreset::easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve VLAnimationPreset::easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

double VLAnimationPreset::progress(Duration elapsed) const {
    if (elapsed <= Duration::zero()) {
        return 0.0;
    }
    if (!repeatsForever_) {
        if (elapsed >= duration_) {
            // The end is exactly 1 from the same instant at which isFinished() turns true,
            // whatever the curve returns there.
            return 1.0;
        }
        return curve_.valueForProgress(static_cast<double>(elapsed.count()) /
                                       static_cast<double>(duration_.count()));
    }
    // Whole passes choose the direction, the remainder the place within the pass. With 800 ms
    // passes, 1000 ms elapsed gives pass 1 and within 0.25, so the result is 1 minus the curve at
    // 0.25.
    const auto pass = elapsed.count() / duration_.count();
    const double within = static_cast<double>(elapsed.count() % duration_.count()) /
                          static_cast<double>(duration_.count());
    const double forward = curve_.valueForProgress(within);
    return pass % 2 == 0 ? forward : 1.0 - forward;
}

bool VLAnimationPreset::isFinished(Duration elapsed) const {
    return !repeatsForever_ && elapsed >= duration_;
}

void VLAnimationPreset::configure(QVariantAnimation& animation) const {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration_);
    if (repeatsForever_) {
        // Doubled because the easing function set next covers a forward and a backward pass in a
        // single loop.
        animation.setDuration(static_cast<int>(milliseconds.count() * 2));
        animation.setEasingCurve(customCurve(&autoreversedEaseInOut));
        animation.setLoopCount(-1);
        return;
    }
    animation.setDuration(static_cast<int>(milliseconds.count()));
    animation.setEasingCurve(curve_);
    animation.setLoopCount(1);
}

double VLAnimationPreset::springPosition(double response, double dampingFraction, double seconds) {
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    const double decay = std::exp(-zeta * omega * seconds);
    // Critical damping needs its own formula: dampedOmega would be 0 here, and the general one
    // divides by it.
    if (zeta >= 1.0) {
        return 1.0 - decay * (1.0 + omega * seconds);
    }
    const double dampedOmega = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - decay * (std::cos(dampedOmega * seconds) +
                          zeta * omega / dampedOmega * std::sin(dampedOmega * seconds));
}

VLAnimationPreset::Duration VLAnimationPreset::settleDuration(double response,
                                                              double dampingFraction) {
    // The distance to the target never exceeds the decay envelope (times
    // 1 / sqrt(1 - zeta²) for an underdamped spring, and (1 + omega t) for a
    // critical one), so the first time the envelope falls to the tolerance
    // is a time after which the spring stays settled.
    const double omega = 2 * std::numbers::pi / response;
    // The lower bound keeps the division by zeta below finite; an undamped spring would never
    // settle.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    double seconds = 0;
    if (zeta < 1.0) {
        // Solves envelope = tolerance for the time. Response 0.42 and damping 0.82 give omega of
        // about 14.96 and a settling time of about 0.61 s, longer than the response itself.
        seconds = std::log(1.0 / (settleTolerance * std::sqrt(1.0 - zeta * zeta))) / (zeta * omega);
    } else {
        // The critical envelope has no elementary inverse, so the time is searched in steps of a
        // thousandth of the response; it ends near 1.5 times the response.
        const double step = response / 1000;
        while (std::exp(-omega * seconds) * (1.0 + omega * seconds) > settleTolerance) {
            seconds += step;
        }
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

} // namespace velmora
