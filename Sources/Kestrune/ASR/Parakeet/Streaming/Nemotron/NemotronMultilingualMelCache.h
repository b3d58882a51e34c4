#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kestrune {

// The mel frames one chunk hands to the next, and the preprocessor run that
// makes a chunk's mel, in forms that take every value as an argument, so a
// task preparing the next chunk can use them beside the recognizer. The
// arrays are built by the same code as the English recognizer's; this type
// adds the checks of the multilingual model set, each a
// ASRError(processingFailed) instead of a read outside an array.
class NemotronMultilingualMelCache {
public:
    // The encoder's mel input [1, melFeatures, totalMelFrames]: the cache
    // from column 0, the chunk's first frames from column preEncodeCache,
    // zero elsewhere. Fails when the chunk (or the cache) is not of rank 3
    // with at least melFeatures bins, the cache is wider than
    // preEncodeCache, or preEncodeCache lies outside 0 ... totalMelFrames.
    static ml::MLMultiArray prependMelCachePure(const std::optional<ml::MLMultiArray>& melCache,
                                                const ml::MLMultiArray& chunkMel,
                                                std::int64_t totalMelFrames,
                                                std::int64_t melFeatures,
                                                std::int64_t preEncodeCache);

    // The chunk's last min(frames, preEncodeCache) mel frames,
    // [1, melFeatures, n]. Fails on a chunk as prependMelCachePure does, and
    // for a negative preEncodeCache.
    static ml::MLMultiArray extractMelCachePure(const ml::MLMultiArray& chunkMel,
                                                std::int64_t melFeatures,
                                                std::int64_t preEncodeCache);

    // Runs the preprocessor on the samples with default options and returns
    // its "mel", or nothing when it gives none. The reusable arrays are
    // refilled and used only when both are given and the audio array is a
    // float32 [1, samples] one; otherwise fresh arrays are made and the
    // reusable ones stay untouched. The model's errors are passed on.
    static std::optional<ml::MLMultiArray>
    runPreprocessorPure(std::span<const float> samples, const ml::MLModel& preprocessor,
                        const std::optional<ml::MLMultiArray>& audioInputBuf,
                        const std::optional<ml::MLMultiArray>& audioLenBuf);
};

} // namespace kestrune
