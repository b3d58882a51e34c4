#pragma once

#include <QEasingCurve>

#include <chrono>

class QVariantAnimation;

namespace velmora {

// One named animation curve: a spring or a timed ease, played once or
// repeated forever back and forth. A preset knows where an animation stands
// after a given time, so a view can be drawn at any instant for tests, and
// can configure a QVariantAnimation for animations that need no clock.
class VLAnimationPreset {
public:
    using Duration = std::chrono::nanoseconds;

    // A critically damped or underdamped spring of mass 1 with the given
    // response (the period of its undamped oscillation, seconds) and damping
    // fraction (0 … 1), played until it stays within 0.1 % of its target.
    // A template so that each spring has its own easing function.
    template <double Response, double DampingFraction>
    static VLAnimationPreset spring() {
        return VLAnimationPreset(customCurve(&springEasing<Response, DampingFraction>),
                                 settleDuration(Response, DampingFraction), false);
    }
    // `curve` over `duration`, once or repeated forever, reversing each time.
    static VLAnimationPreset timed(const QEasingCurve& curve, Duration duration,
                                   bool repeatsForeverAutoreversing);

    // The platform's standard timing curves.
    static QEasingCurve easeInOut();
    static QEasingCurve easeOut();

    const QEasingCurve& easingCurve() const { return curve_; }
    // One pass; for a repeating preset, one half-cycle.
    Duration duration() const { return duration_; }
    bool repeatsForever() const { return repeatsForever_; }

    // How far the animated value has gone from its start (0) to its end (1)
    // after `elapsed`; a spring may overshoot 1 on the way. A repeating preset
    // goes back from 1 to 0 on every second pass and never ends.
    double progress(Duration elapsed) const;
    bool isFinished(Duration elapsed) const;

    // Sets the duration, easing and loop count of `animation` (its start
    // and end values stay the caller's).
    void configure(QVariantAnimation& animation) const;

    // The position of a spring (response, damping fraction) released from 0
    // towards 1, `seconds` after its release.
    static double springPosition(double response, double dampingFraction, double seconds);
    // The time after which the spring stays within 0.1 % of 1.
    static Duration settleDuration(double response, double dampingFraction);

    // A curve drawn by `function`.
    static QEasingCurve customCurve(QEasingCurve::EasingFunction function);

private:
    VLAnimationPreset(QEasingCurve curve, Duration duration, bool repeatsForever);

    template <double Response, double DampingFraction>
    static qreal springEasing(qreal progress) {
        static const double seconds =
            std::chrono::duration<double>(settleDuration(Response, DampingFraction)).count();
        return progress >= 1.0 ? 1.0
                               : springPosition(Response, DampingFraction, progress * seconds);
    }

    QEasingCurve curve_;
    Duration duration_;
    bool repeatsForever_ = false;
};

} // namespace velmora
