#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Turning a frame of CTC logits into log-probabilities.
namespace kestrune::CtcLogSoftmax {

// The frame divided by the temperature (unless it is exactly 1), minus its
// largest value and the logarithm of the sum of the exponentials, summed in
// 32-bit floats. An empty frame stays empty.
std::vector<float> logSoftmax(std::span<const float> frame, float temperature);

// Lowers the blank entry by `blankBias` when the bias is not 0 and blankId
// is an index of the frame; the frame is not renormalised.
void applyBlankBias(std::vector<float>& frame, std::int64_t blankId, float blankBias);

} // namespace kestrune::CtcLogSoftmax
