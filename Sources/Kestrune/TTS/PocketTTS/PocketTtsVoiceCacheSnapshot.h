#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// The key-value caches the flow language model had after reading a shipped
// voice's prompt, one per transformer layer.
struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        // The cache tensor of shape [2, 1, S, 16, 64] in row-major order:
        // the S × 16 × 64 keys, then the S × 16 × 64 values.
        std::vector<float> cache;
        // The layer's position counter as stored in the file.
        std::int64_t offset = 0;

        friend bool operator==(const LayerCache&, const LayerCache&) = default;
    };

    // Layer 0, 1, 2, ... in order.
    std::vector<LayerCache> layers;
    // S: the positions every layer's cache holds.
    std::int64_t cacheSeqLen = 0;

    friend bool operator==(const PocketTtsVoiceCacheSnapshot&,
                           const PocketTtsVoiceCacheSnapshot&) = default;
};

} // namespace kestrune
