/*
 * Normalises one frame of logits into log-probabilities and, as a separate step, lowers its blank
 * entry.
 */
#include "CtcLogSoftmax.h"

#include <algorithm>
#include <cmath>

namespace kestrune::CtcLogSoftmax {

std::vector<float> logSoftmax(std::span<const float> frame, float temperature) {
    std::vector<float> result(frame.begin(), frame.end());
    if (result.empty()) {
        return result;
    }
    if (temperature != 1.0f) {
        for (float& value : result) {
            value /= temperature;
        }
    }
    // Subtracting the maximum keeps every exponent at or below 0, so large logits cannot overflow
    // exp. For [2, 0] the sum is 1 + 0.135, giving about -0.127 and -2.127.
    const float maximum = *std::max_element(result.begin(), result.end());
    float sum = 0.0f;
    for (const float value : result) {
        sum += std::exp(value - maximum);
    }
    const float logSum = std::log(sum);
    for (float& value : result) {
        value = value - maximum - logSum;
    }
    return result;
}

void applyBlankBias(std::vector<float>& frame, std::int64_t blankId, float blankBias) {
    if (blankBias != 0.0f && blankId >= 0 && static_cast<std::size_t>(blankId) < frame.size()) {
        frame[static_cast<std::size_t>(blankId)] -= blankBias;
    }
}

} // namespace kestrune::CtcLogSoftmax
