/*
 * Computes overlapping batch windows in whole frames; at 16 kHz with 1280-sample frames, the
 * window is 187 frames, the overlap 25 and the stride 162.
 */
#include "UnifiedBatchLayout.h"

#include <algorithm>

namespace kestrune {

std::int64_t UnifiedBatchLayout::windowSamples() const {
    return config.sampleRate * 15 / config.frameSamples * config.frameSamples;
}

std::int64_t UnifiedBatchLayout::overlapSamples() const {
    return std::min(windowSamples() / 2, config.sampleRate * 2) / config.frameSamples *
           config.frameSamples;
}

std::int64_t UnifiedBatchLayout::strideSamples() const {
    return windowSamples() - overlapSamples();
}

std::vector<std::int64_t> UnifiedBatchLayout::chunkStarts(std::int64_t totalSamples) const {
    if (totalSamples < 1) {
        return {};
    }
    std::vector<std::int64_t> starts{0};
    const std::int64_t stride = strideSamples();
    for (std::int64_t start = stride; start < totalSamples; start += stride) {
        // start + overlap is where the previous window ends, so a window that would add no new
        // samples is left out.
        if (start + overlapSamples() < totalSamples) {
            starts.push_back(start);
        }
    }
    return starts;
}

} // namespace kestrune
