#pragma once

#include "UnifiedConfig.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// The window geometry of the offline Unified recognizer: windows of the
// most whole frames that fit in 15 s, overlapping by 2 s of whole frames.
struct UnifiedBatchLayout {
    UnifiedConfig config;

    // (sampleRate * 15 / frameSamples) * frameSamples.
    std::int64_t windowSamples() const;
    // min(window / 2, 2 s), rounded down to whole frames.
    std::int64_t overlapSamples() const;
    // windowSamples() - overlapSamples().
    std::int64_t strideSamples() const;

    // The first sample of each window over `totalSamples` samples. A window
    // is added only while audio remains past the end of the one before it.
    std::vector<std::int64_t> chunkStarts(std::int64_t totalSamples) const;
};

} // namespace kestrune
