#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <span>
#include <vector>

// The tensor steps the synthesizer takes between its model stages. Tensors
// are flat row-major float arrays with their shapes passed beside them.
// Every precondition named below is checked: a violation throws
// StyleTTS2Error::invalidTensorShape instead of reading out of range.
namespace kestrune::StyleTTS2GlueOps {

struct Alignment {
    // [durations.size(), totalFrames], one run of ones per token.
    std::vector<float> matrix;
    std::int64_t totalFrames = 0;
};

struct BlendedStyle {
    // Feeds the decoder stages.
    std::vector<float> ref128;
    // Feeds the duration and F0 stages.
    std::vector<float> s128;
};

// Whole frame counts per token from duration logits [1, T, C]: the sum of
// the C sigmoids, rounded half away from zero, at least 1 (also for a NaN
// sum). Throws invalidTensorShape (stage "duration_logits", expected
// "[1, T, C]") for logits of another rank.
std::vector<std::int64_t> roundDurations(const ml::MLMultiArray& logits);

// The hard token-to-frame alignment of the durations. Throws
// invalidTensorShape for a negative duration or a matrix beyond memory.
Alignment buildAlignmentMatrix(std::span<const std::int64_t> durations);

// features [channels, realN] × alignment [realN, totalFrames], in single
// precision. Throws invalidTensorShape when a count does not match its shape
// or a dimension passes 2^31 − 1.
std::vector<float> matmulAligned(std::span<const float> features, std::int64_t channels,
                                 std::int64_t realN, std::span<const float> alignment,
                                 std::int64_t totalFrames);

// [rows, cols] to [cols, rows]. Throws invalidTensorShape when the count
// does not match.
std::vector<float> transposeLast2D(std::span<const float> x, std::int64_t rows, std::int64_t cols);

// Every channel of [channels, frames] moved one frame later, its first frame
// repeated and its last dropped. Throws invalidTensorShape when the count
// does not match, or for no frames in a channel.
std::vector<float> hifiganShift(std::span<const float> x, std::int64_t channels,
                                std::int64_t frames);

// ref128 = alpha·pred[0..128) + (1 − alpha)·ref[0..128), s128 = beta·
// pred[128..256) + (1 − beta)·ref[128..256). Throws invalidTensorShape
// unless both styles hold 256 values.
BlendedStyle blendStyle(std::span<const float> sPred256, std::span<const float> refS256,
                        float alpha, float beta);

} // namespace kestrune::StyleTTS2GlueOps
