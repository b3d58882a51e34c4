#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::PocketTtsSynthesizer {

// One generated 80 ms frame of speech.
struct AudioFrame {
    // 1,920 samples at 24,000 Hz, as the Mimi decoder gave them.
    std::vector<float> samples;
    // Generation step within the chunk, from 0 in every chunk.
    std::int64_t frameIndex = 0;
    // Index of the chunk within the text, from 0.
    std::int64_t chunkIndex = 0;
    std::int64_t chunkCount = 0;
    // Set only by streaming sessions.
    std::optional<std::int64_t> utteranceIndex;

    friend bool operator==(const AudioFrame&, const AudioFrame&) = default;
};

} // namespace kestrune::PocketTtsSynthesizer
