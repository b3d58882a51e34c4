/*
 * Computes the bar levels, peak and scale of the mark without any drawing or clock. Each tick
 * moves the phase, derives targets from the state, and closes a fixed share of the gap to them, so
 * the speed depends on how often the caller ticks.
 */
#include "SonarMarkMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

constexpr double peakGrowth = 0.4;
constexpr double breathGrowth = 0.012;
constexpr double peakThreshold = 0.55;

} // namespace

SonarMarkMotion::Levels SonarMarkMotion::targetBarLevels(const SonarMarkState& state,
                                                         bool reduceMotion) const {
    Levels targets{};
    for (int bar = 0; bar < barCount; ++bar) {
        switch (state.stateCase()) {
        case SonarMarkState::Case::listening:
            targets[bar] = std::min(1.0, state.clampedAmplitude() * weights[bar]);
            break;
        case SonarMarkState::Case::dormant:
        case SonarMarkState::Case::waking:
            targets[bar] = restingLevel;
            break;
        case SonarMarkState::Case::thinking:
            // The still pattern runs from 0.24 at the outer bars to 0.30 in the middle. The moving
            // one maps the sine to 0 … 1 and so swings between 0.24 and 0.48, at 0.6 cycles per
            // second of phase.
            targets[bar] = reduceMotion
                               ? 0.18 + 0.12 * weights[bar]
                               : 0.24 + 0.24 *
                                            (std::sin(2 * std::numbers::pi * 0.6 * idlePhase_ +
                                                      thinkingPhaseOffsets[bar]) +
                                             1) /
                                            2;
            break;
        case SonarMarkState::Case::awake:
            targets[bar] = 0.22;
            break;
        }
    }
    return targets;
}

void SonarMarkMotion::tick(const SonarMarkState& state, bool reduceMotion) {
    idlePhase_ += tickSeconds;
    const Levels targets = targetBarLevels(state, reduceMotion);
    for (int bar = 0; bar < barCount; ++bar) {
        const double current = barLevels_[bar];
        const double target = targets[bar];
        const double rate = current < target ? riseRates[bar] : fallRates[bar];
        // A middle bar at 0.12 heading for 1.0 gains 0.88 * 0.48 and reaches 0.5424 after one
        // tick.
        barLevels_[bar] = current + (target - current) * rate;
    }
    if (reduceMotion) {
        peakBoost_ = 0.0;
    } else if (state.stateCase() == SonarMarkState::Case::listening) {
        const double target = state.clampedAmplitude() > peakThreshold ? 1.0 : 0.0;
        // The peak closes half its gap per tick on the way up (0, 0.5, 0.75) but loses 8 percent
        // per tick on the way down, so short dips in level barely shrink the mark.
        const double rate = peakBoost_ < target ? 0.5 : 0.08;
        peakBoost_ += (target - peakBoost_) * rate;
    } else if (peakBoost_ > 0.001) {
        peakBoost_ -= peakBoost_ * 0.08;
    } else {
        // Proportional decay would never reach zero by itself, so a small remainder is cut off
        // here.
        peakBoost_ = 0.0;
    }
}

double SonarMarkMotion::scale(const SonarMarkState& state, bool reduceMotion,
                              double breathing) const {
    if (reduceMotion) {
        return 1.0;
    }
    switch (state.stateCase()) {
    case SonarMarkState::Case::listening:
        // The peak affects the scale while listening and nowhere else; a full peak gives 1.4.
        return 1.0 + peakGrowth * peakBoost_;
    case SonarMarkState::Case::waking:
        return 1.0 + breathGrowth * breathing;
    default:
        return 1.0;
    }
}

} // namespace velmora
