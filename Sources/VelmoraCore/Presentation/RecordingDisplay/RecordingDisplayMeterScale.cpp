/*
 * Converts linear levels to bar heights through decibels.
 */
#include "RecordingDisplayMeterScale.h"

#include <algorithm>
#include <cmath>

namespace velmora {

float RecordingDisplayMeterScale::displayLevel(float level) {
    // Written as a negation so that NaN also becomes 0.
    if (!(level > 0.0F)) {
        return 0.0F;
    }
    // A level of 0.1 is -20 dB, and (-20 + 40) / 40 gives 0.5.
    const float decibels = 20.0F * std::log10(std::min(level, 1.0F));
    return std::clamp((decibels - silenceDecibels) / -silenceDecibels, 0.0F, 1.0F);
}

std::vector<float> RecordingDisplayMeterScale::displayLevels(std::vector<float> levels) {
    std::ranges::transform(levels, levels.begin(), &RecordingDisplayMeterScale::displayLevel);
    return levels;
}

} // namespace velmora
