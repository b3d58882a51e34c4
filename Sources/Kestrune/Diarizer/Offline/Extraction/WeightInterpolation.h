#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Linear resampling of a per-frame weight vector to another number of frames.
namespace kestrune::WeightInterpolation {

// The source samples and weights of every output sample for one pair of
// lengths, computed once and applied to any number of vectors. All
// arithmetic is in 32-bit floats, the grids' sample centres at half-sample
// offsets.
struct InterpolationCoefficients {
    // Throws std::invalid_argument when either length is below 1.
    InterpolationCoefficients(std::int64_t inputLength, std::int64_t outputLength);

    // outputLength values, each the weighted sum of its two source samples;
    // nothing for an empty input. Throws std::invalid_argument for a
    // non-empty input that holds no more than maxSourceIndex values.
    std::vector<float> interpolate(std::span<const float> input) const;

    std::vector<std::int64_t> leftIndices;
    std::vector<std::int64_t> rightIndices;
    std::vector<float> leftWeights;
    std::vector<float> rightWeights;
    // The largest entry of rightIndices.
    std::int64_t maxSourceIndex = 0;
    std::int64_t outputLength = 0;
};

} // namespace kestrune::WeightInterpolation
