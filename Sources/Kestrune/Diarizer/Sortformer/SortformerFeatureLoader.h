#pragma once

#include "SortformerConfig.h"

#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// The log-mel features of a whole recording, cut front to back into model
// chunks: each chunk's core with up to `lc` frames of left context and the
// full `rc` frames of right context. Every length here is in mel frames. The
// tail that cannot be followed by a full right context is never handed out.
struct SortformerFeatureLoader {
    struct Chunk {
        // Frame-major, melFeatures values per frame.
        std::vector<float> chunkFeatures;
        int chunkLength = 0;
        int leftOffset = 0;
        int rightOffset = 0;
    };

    int numChunks = 0;
    int lc = 0;
    int rc = 0;
    int chunkLen = 0;
    int melFeatures = 0;
    std::vector<float> featSeq;
    int featLength = 0;
    int featSeqLength = 0;
    // First mel frame of the next chunk's core.
    int startFeat = 0;
    // End of the last core handed out.
    int endFeat = 0;

    // Computes the recording's features (16 kHz, centre padding, pre-emphasis
    // from a previous sample of 0). Empty audio gives one zero frame and a
    // valid length of 0.
    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);

    // The next chunk, or nothing when its core or its full right context is
    // past the end; startFeat moves only when a chunk is returned.
    std::optional<Chunk> next();
};

} // namespace kestrune
