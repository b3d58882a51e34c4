/*
 * Maps one frame's probability to the value averaged into a segment's activity, unchanged or as
 * clamped log-odds.
 */
#include "DiarizerActivityType.h"

#include <cmath>

namespace kestrune {

float evaluateActivity(DiarizerActivityType type, float probability) noexcept {
    switch (type) {
    case DiarizerActivityType::sigmoids:
        return probability;
    // Clamping keeps the logarithm finite: 0.5 gives 0, and 1.0 gives about 13.8 instead of
    // infinity.
    case DiarizerActivityType::logits: {
        constexpr float lowest = 0.000001f;
        constexpr float highest = 0.999999f;
        float clamped = probability;
        if (clamped <= lowest) {
            clamped = lowest;
        } else if (clamped > highest) {
            clamped = highest;
        }
        return std::log(clamped / (1.0f - clamped));
    }
    }
    return probability;
}

} // namespace kestrune
