#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// One embedding of one local speaker in one window, ready for clustering.
struct TimedEmbedding {
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;
    // First and last frame (inclusive) whose weight exceeds 0.001; both 0
    // when none does.
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    // The mask that pooled the embedding, one value per frame of the window.
    std::vector<float> frameWeights;
    // Seconds: window start + startFrame frames, and + (endFrame + 1) frames.
    double startTime = 0;
    double endTime = 0;
    // As the embedding model returns it (256 values).
    std::vector<float> embedding256;
    // Its 128-value PLDA projection.
    std::vector<double> rho128;

    friend bool operator==(const TimedEmbedding&, const TimedEmbedding&) = default;
};

} // namespace kestrune
