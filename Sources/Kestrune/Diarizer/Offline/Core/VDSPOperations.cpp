/*
 * Scales a vector to unit length and sums exponentials in the log domain. Both functions are
 * stateless and handle empty input before touching an element.
 */
#include "VDSPOperations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::VDSPOperations {

std::vector<float> l2Normalize(std::span<const float> vector) {
    if (vector.empty()) {
        return {};
    }
    float sumOfSquares = 0;
    for (const float value : vector) {
        sumOfSquares += value * value;
    }
    constexpr float normFloor = 1e-12f;
    // A not-a-number norm stays one, rather than being floored.
    const float norm = std::sqrt(sumOfSquares);
    const float scale = 1.0f / std::max(norm, normFloor);
    std::vector<float> normalized(vector.begin(), vector.end());
    for (float& value : normalized) {
        value *= scale;
    }
    return normalized;
}

float logSumExp(std::span<const float> values) {
    if (values.empty()) {
        return -std::numeric_limits<float>::infinity();
    }
    // Shifting by the largest value keeps each exponent at or below zero, so exp cannot overflow:
    // {1000, 1000} gives exp(0) + exp(0) = 2, and the result is 1000 + log 2, about 1000.69.
    float largest = values.front();
    for (const float value : values) {
        if (value > largest) {
            largest = value;
        }
    }
    float sum = 0;
    for (const float value : values) {
        sum += std::exp(value - largest);
    }
    return largest + std::log(sum);
}

} // namespace kestrune::VDSPOperations
