#pragma once

#include "ANEMemoryUtils.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kestrune::ml {

// The speaker-diarization models' arrays: a keyed pool of reusable aligned
// arrays, sample copies into them and views onto them. Failures are the
// diarizer's errors (kestrune::DiarizerError). One lock guards the pool, so
// any thread may use it; the arrays themselves are not guarded.
class ANEMemoryOptimizer {
public:
    static constexpr std::size_t aneAlignment = ANEMemoryUtils::aneAlignment;
    static constexpr std::int64_t aneTileSize = ANEMemoryUtils::aneTileSize;

    ANEMemoryOptimizer() = default;
    ANEMemoryOptimizer(const ANEMemoryOptimizer&) = delete;
    ANEMemoryOptimizer& operator=(const ANEMemoryOptimizer&) = delete;

    // A new zero-filled aligned array. Throws
    // DiarizerError(memoryAllocationFailed) on any failure.
    MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape,
                                    MLMultiArrayDataType dataType) const;

    // The pool's array under the key when it has this shape and type (the
    // same array, as the last user left it); otherwise a new zero-filled one
    // that replaces the key's entry. Throws
    // DiarizerError(memoryAllocationFailed), leaving the pool unchanged.
    MLMultiArray getPooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                 MLMultiArrayDataType dataType);

    // Puts a new zero-filled array under the key, replacing any entry.
    // Throws DiarizerError(memoryAllocationFailed), leaving the pool
    // unchanged.
    void initializePooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                MLMultiArrayDataType dataType);

    void clearBufferPool();

    // Writes the samples into a float32 destination from the element with
    // linear index `offset` on, as many as fit; with `pad`, sets the
    // elements after them to zero. Elements are placed through the
    // destination's strides, so padded rows are filled row by row. A
    // destination of another type, or an offset outside 0 ... count, is left
    // alone.
    static void optimizedCopy(std::span<const float> samples, MLMultiArray& destination,
                              std::int64_t offset, bool pad);

    // A view with the optimal strides over the source's memory from
    // `offset` on, sharing and keeping alive that memory. Throws
    // DiarizerError(invalidArrayBounds) when it would not fit.
    static MLMultiArray createZeroCopyView(const MLMultiArray& source,
                                           const std::vector<std::int64_t>& shape,
                                           std::int64_t offset);

private:
    std::map<std::string, MLMultiArray, std::less<>> bufferPool_;
    std::mutex bufferLock_;
};

} // namespace kestrune::ml
