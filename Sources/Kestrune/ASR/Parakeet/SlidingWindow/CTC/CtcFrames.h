#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <vector>

namespace kestrune {

// CTC log-probabilities: one row per frame, one entry per vocabulary id.
using CtcFrames = std::vector<std::vector<float>>;

// The frames of a [1, T, V] multi-array (batch 0): row t holds the values
// (0, t, 0) to (0, t, V - 1), read through the array's strides and element
// type. An array of another rank gives no frames.
CtcFrames ctcFramesFromMultiArray(const ml::MLMultiArray& logProbs);

} // namespace kestrune
