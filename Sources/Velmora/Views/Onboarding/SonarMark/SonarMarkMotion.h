#pragma once

#include "Velmora/Views/Onboarding/SonarMark/SonarMarkState.h"

#include <array>

namespace velmora {

// The moving parts of the logo mark, advanced one 30 Hz tick at a time: five
// bar levels that ease toward the targets of the state (rising faster than
// they fall, the middle bar fastest), the listening peak that grows the mark
// while the level stays high, and the phase of the thinking wave.
class SonarMarkMotion {
public:
    static constexpr int barCount = 5;
    static constexpr double tickSeconds = 1.0 / 30.0;
    static constexpr double restingLevel = 0.12;
    using Levels = std::array<double, barCount>;

    static constexpr Levels weights{0.5, 0.78, 1.0, 0.78, 0.5};
    static constexpr Levels riseRates{0.26, 0.38, 0.48, 0.38, 0.26};
    static constexpr Levels fallRates{0.09, 0.12, 0.15, 0.12, 0.09};
    static constexpr Levels thinkingPhaseOffsets{0.0, 0.9, 1.8, 2.7, 3.6};

    const Levels& barLevels() const { return barLevels_; }
    double peakBoost() const { return peakBoost_; }
    double idlePhase() const { return idlePhase_; }

    // What each bar eases toward in `state` at the current phase.
    Levels targetBarLevels(const SonarMarkState& state, bool reduceMotion) const;
    // One tick: the phase, then the five levels, then the peak.
    void tick(const SonarMarkState& state, bool reduceMotion);

    // The mark's overall scale about its centre; `breathing` is how far the
    // waking breath has swelled (0 … 1).
    double scale(const SonarMarkState& state, bool reduceMotion, double breathing) const;
    // A bar's height in points: 8 at level 0, 38 at level 1.
    static double barHeight(double level) { return level * 30.0 + 8.0; }

private:
    Levels barLevels_{restingLevel, restingLevel, restingLevel, restingLevel, restingLevel};
    double peakBoost_ = 0.0;
    double idlePhase_ = 0.0;
};

} // namespace velmora
