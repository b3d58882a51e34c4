#pragma once

#include "SortformerConfig.h"

#include <optional>
#include <vector>

namespace kestrune {

// The FIFO and speaker cache that the Sortformer model sees at every step,
// kept from one step to the next. Arrays are frame-major: preEncoderDims
// embedding values or numSpeakers probabilities per frame.
struct SortformerStreamingState {
    std::vector<float> spkcache;
    int spkcacheLength = 0;
    // Absent until the cache first overflows.
    std::optional<std::vector<float>> spkcachePreds;
    std::vector<float> fifo;
    int fifoLength = 0;
    // Absent until the first update.
    std::optional<std::vector<float>> fifoPreds;
    // Running mean of the embeddings of every silent frame moved to the cache.
    std::vector<float> meanSilenceEmbedding;
    int silenceFrameCount = 0;

    // Empty cache and FIFO with room reserved for their largest size, and a
    // zero mean silence embedding of preEncoderDims values.
    explicit SortformerStreamingState(const SortformerConfig& config);

    // Empties every array, the mean silence embedding included, drops both
    // predictions and zeroes the counts. The state must be made anew before
    // it is updated again.
    void cleanup();
};

} // namespace kestrune
