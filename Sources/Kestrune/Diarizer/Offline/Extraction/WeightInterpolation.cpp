/*
 * Resamples weight vectors linearly in two stages. The constructor works out, for every output
 * sample, which two input samples it blends and in what proportion; interpolate then only applies
 * those tables, so one object can serve many vectors. The four tables run in parallel, one entry
 * per output sample, and must stay the same length as outputLength.
 */
#include "WeightInterpolation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kestrune::WeightInterpolation {

InterpolationCoefficients::InterpolationCoefficients(std::int64_t inputLength,
                                                     std::int64_t outputLength) {
    if (inputLength < 1 || outputLength < 1) {
        throw std::invalid_argument("Weight interpolation needs lengths of at least 1, got " +
                                    std::to_string(inputLength) + " → " +
                                    std::to_string(outputLength));
    }
    const float scale = static_cast<float>(outputLength) / static_cast<float>(inputLength);
    const float last = static_cast<float>(inputLength - 1);
    const auto count = static_cast<std::size_t>(outputLength);
    leftIndices.reserve(count);
    rightIndices.reserve(count);
    leftWeights.reserve(count);
    rightWeights.reserve(count);
    for (std::int64_t i = 0; i < outputLength; ++i) {
        // Maps the centre of output sample i back onto the input grid. For 2 → 4 the scale is 2
        // and the positions are -0.25, 0.25, 0.75 and 1.25; clamping turns the outer two into 0
        // and 1, so the edges repeat the end samples. Position 0.25 blends samples 0 and 1 with
        // weights 0.75 and 0.25.
        const float position = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        const float clamped = position <= 0.0f ? 0.0f : (position > last ? last : position);
        const auto left = static_cast<std::int64_t>(std::floor(clamped));
        // At the last input sample there is no right neighbour, so the index stays put; the
        // fraction is 0 there.
        const std::int64_t right = std::min(left + 1, inputLength - 1);
        const float fraction = clamped - static_cast<float>(left);
        leftIndices.push_back(left);
        rightIndices.push_back(right);
        leftWeights.push_back(1.0f - fraction);
        rightWeights.push_back(fraction);
        maxSourceIndex = std::max(maxSourceIndex, right);
    }
    // The parameter hides the field of the same name, hence this->.
    this->outputLength = outputLength;
}

std::vector<float> InterpolationCoefficients::interpolate(std::span<const float> input) const {
    if (input.empty()) {
        return {};
    }
    // Compares with the highest index used, not the constructor's input length: 4 → 1 reads
    // samples 1 and 2 only, so three values suffice.
    if (std::int64_t(input.size()) <= maxSourceIndex) {
        throw std::invalid_argument("Weight interpolation needs more than " +
                                    std::to_string(maxSourceIndex) + " values, got " +
                                    std::to_string(input.size()));
    }
    std::vector<float> output(static_cast<std::size_t>(outputLength));
    for (std::size_t i = 0; i < output.size(); ++i) {
        const float left = input[static_cast<std::size_t>(leftIndices[i])] * leftWeights[i];
        const float right = input[static_cast<std::size_t>(rightIndices[i])] * rightWeights[i];
        output[i] = left + right;
    }
    return output;
}

} // namespace kestrune::WeightInterpolation
