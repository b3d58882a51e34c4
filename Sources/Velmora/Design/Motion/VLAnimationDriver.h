#pragma once

#include "VLAnimationPreset.h"
#include "VLFrameTicker.h"

#include <QObject>

#include <optional>

namespace velmora {

// Moves one number from a start to an end value along a preset, timed by a
// continuous clock, so tests drive it with a manual clock and a view can be
// drawn at any instant. While an animation runs it reports a new value 60
// times a second; a preset that ends reports its end value once more and
// then `finished`. Main thread only.
class VLAnimationDriver : public QObject {
    Q_OBJECT

public:
    explicit VLAnimationDriver(ContinuousClock& clock, double initialValue = 0.0,
                               QObject* parent = nullptr);
    ~VLAnimationDriver() override;

    // Animates from the current value to `target`.
    void animateTo(double target, const VLAnimationPreset& preset);
    // Animates from `from` to `to`.
    void animate(double from, double to, const VLAnimationPreset& preset);
    // Sets the value at once and drops any running animation (no signal
    // but valueChanged).
    void jumpTo(double value);

    double value() const { return valueAt(clock_.now()); }
    double valueAt(ContinuousClock::Instant instant) const;
    bool isAnimating() const { return animation_.has_value(); }
    // The value the running animation ends at, or the resting value.
    double targetValue() const;

Q_SIGNALS:
    void valueChanged(double value);
    void finished();

private:
    struct Animation {
        double from = 0;
        double to = 0;
        VLAnimationPreset preset;
        ContinuousClock::Instant start;
    };

    void tick();

    ContinuousClock& clock_;
    double restingValue_;
    std::optional<Animation> animation_;
    VLFrameTicker ticker_;
};

} // namespace velmora
