#pragma once

#include "CtcLogProbResult.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// How audio longer than one model pass is cut into overlapping chunks, and
// how the chunks' log-probabilities are put back together, each overlap
// averaged in the probability domain.
struct CtcChunkPlan {
    // [begin, end) in samples.
    struct Chunk {
        std::int64_t begin = 0;
        std::int64_t end = 0;

        friend bool operator==(const Chunk&, const Chunk&) = default;
    };

    // Chunks of chunkSize samples that start chunkSize - overlap apart; the
    // last one ends at sampleCount. None for no samples. Throws
    // ASRError::processingFailed unless 0 <= overlap < chunkSize.
    static std::vector<Chunk> chunks(std::int64_t sampleCount, std::int64_t chunkSize,
                                     std::int64_t overlap);

    // The chunk results joined in order: the frames of each later chunk
    // that fall in the overlap (overlap / sampleRate seconds, in frames of
    // the first result) are averaged into the tail so far, the rest are
    // appended. Empty when the first result has no frame duration.
    static CtcLogProbResult merge(std::span<const CtcLogProbResult> results, std::int64_t overlap,
                                  std::int64_t sampleRate, std::int64_t sampleCount);

    // The log of the mean of the two probabilities, entry by entry, over
    // the shorter frame's length; negative infinity where both are.
    static std::vector<float> averaged(const std::vector<float>& a, const std::vector<float>& b);
};

} // namespace kestrune
