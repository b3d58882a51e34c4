/*
 * Maps slider positions to decimal values and back through the scale's integer ratio. With the
 * temperature scale, 0.26 becomes 2.6 steps, rounds to position 3 and reads back as 0.3.
 */
#include "SettingsSliderScale.h"

#include <algorithm>
#include <cmath>

namespace velmora {

double SettingsSliderScale::value(int position) const {
    // The product is an exact int, so the division is the one rounding: 3 × 5 / 1000 gives 0.015.
    return static_cast<double>(position * numerator) / denominator;
}

int SettingsSliderScale::position(double value) const {
    // NaN would pass through std::clamp and leave lround without a meaningful result.
    if (std::isnan(value)) {
        return minimumPosition;
    }
    const double steps = value * denominator / numerator;
    // Clamping comes before rounding, so an infinite or huge value cannot exceed what int holds.
    const double clamped = std::clamp(steps, static_cast<double>(minimumPosition),
                                      static_cast<double>(maximumPosition));
    return static_cast<int>(std::lround(clamped));
}

SettingsSliderScale SettingsSliderScale::silenceThreshold() {
    return {.minimumPosition = 1, .maximumPosition = 20, .numerator = 5, .denominator = 1000};
}

SettingsSliderScale SettingsSliderScale::temperature() {
    return {.minimumPosition = 0, .maximumPosition = 10, .numerator = 1, .denominator = 10};
}

SettingsSliderScale SettingsSliderScale::entropyThreshold() {
    return {.minimumPosition = 0, .maximumPosition = 50, .numerator = 1, .denominator = 10};
}

} // namespace velmora
