/*
 * Converts a duration to a frame count, checking the rounded quotient before the integer
 * conversion.
 */
#include "DiarizerFrameRounding.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace kestrune {

std::int64_t framesForSeconds(float seconds, float frameDurationSeconds) {
    const float rounded = std::round(seconds / frameDurationSeconds);
    // 2^63 is exact in a float; every finite float below it converts.
    constexpr float limit = 9223372036854775808.0f;
    // Casting an out-of-range float is undefined, so this check comes first; a zero frame duration
    // ends here too, as infinity or NaN.
    if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit) {
        throw std::invalid_argument("The duration " + std::to_string(seconds) +
                                    " s cannot be counted in frames of " +
                                    std::to_string(frameDurationSeconds) + " s.");
    }
    return static_cast<std::int64_t>(rounded);
}

} // namespace kestrune
