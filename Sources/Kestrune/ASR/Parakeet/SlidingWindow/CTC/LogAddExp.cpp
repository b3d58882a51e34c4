/*
 * Adds two probabilities that are held as logarithms.
 */
#include "LogAddExp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {

float logAddExp(float a, float b) {
    constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();
    // Without these two exits, two negative infinities would make a - m infinity minus infinity,
    // which is NaN.
    if (a == negativeInfinity) {
        return b;
    }
    if (b == negativeInfinity) {
        return a;
    }
    const float m = std::max(a, b);
    return m + std::log(std::exp(a - m) + std::exp(b - m));
}

} // namespace kestrune
