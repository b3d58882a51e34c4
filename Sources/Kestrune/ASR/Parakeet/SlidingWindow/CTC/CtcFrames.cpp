/*
 * Copies batch 0 of a rank-3 array into rows of floats that own their data, so the result does not
 * depend on the array's lifetime.
 */
#include "CtcFrames.h"

#include <cstddef>
#include <cstdint>

namespace kestrune {

CtcFrames ctcFramesFromMultiArray(const ml::MLMultiArray& logProbs) {
    const std::vector<std::int64_t>& shape = logProbs.shape();
    if (shape.size() != 3 || shape[0] < 1) {
        return {};
    }
    const std::int64_t frameCount = shape[1];
    const std::int64_t vocabularySize = shape[2];
    CtcFrames frames(static_cast<std::size_t>(frameCount),
                     std::vector<float>(static_cast<std::size_t>(vocabularySize)));
    for (std::int64_t t = 0; t < frameCount; ++t) {
        std::vector<float>& row = frames[static_cast<std::size_t>(t)];
        for (std::int64_t v = 0; v < vocabularySize; ++v) {
            // Batch 0 comes first in row-major order, so its entries start at index 0: with V = 4,
            // frame 2 and id 3 read index 11.
            row[static_cast<std::size_t>(v)] =
                static_cast<float>(logProbs.value(t * vocabularySize + v));
        }
    }
    return frames;
}

} // namespace kestrune
