#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>
#include <span>

// The array steps of a Nemotron streaming chunk, shared by the English and
// the multilingual recognizers. Every source is read through its own strides
// (at index 0 of dimension 0), so non-contiguous model outputs are read
// correctly; every result is a new dense float32 array. Array creation
// failures are passed on.
namespace kestrune::NemotronChunkArrays {

// The mel geometry of one model set.
struct MelWindowGeometry {
    std::int64_t melFeatures = 0;
    std::int64_t preEncodeCache = 0;
    std::int64_t totalMelFrames = 0;
};

// [1, N] holding the samples in order.
ml::MLMultiArray createAudioArray(std::span<const float> samples);

// [1, melFeatures, totalMelFrames]: the cached frames from column 0, then
// from column preEncodeCache the first frames of `mel` that fit; everything
// else 0. Throws ASRError(processingFailed) "Preprocessor failed to produce
// mel output" when `mel` is not of rank 3 with at least melFeatures rows.
ml::MLMultiArray prependMelCache(const ml::MLMultiArray& mel,
                                 const std::optional<ml::MLMultiArray>& melCache,
                                 const MelWindowGeometry& geometry);

// [1, melFeatures, n]: the last n = min(T, preEncodeCache) frames of `mel`.
// The same check on `mel` as prependMelCache.
ml::MLMultiArray extractMelCache(const ml::MLMultiArray& mel, const MelWindowGeometry& geometry);

// [1, D, 1]: frame `timeIndex` of an encoder output [1, D, T]. Throws
// ASRError(processingFailed) "Encoder failed to produce output" when the
// output is not of rank 3, and std::out_of_range for a frame outside it.
ml::MLMultiArray extractEncoderStep(const ml::MLMultiArray& encoded, std::int64_t timeIndex);

// Writes frame `timeIndex` of an encoder output [1, D, T] into the first D
// elements of `destination`, one contiguous run. Throws
// ASRError(processingFailed) when the output is not of rank 3, the frame
// lies outside it, or the destination is not a float32 array with room for
// D elements.
void fillEncoderStep(const ml::MLMultiArray& destination, const ml::MLMultiArray& encoded,
                     std::int64_t timeIndex);

// Writes row `timeIndex` of an encoder projection [1, T, P] into the first P
// elements of `destination`; the same checks as fillEncoderStep.
void fillEncoderProjStep(const ml::MLMultiArray& destination, const ml::MLMultiArray& projection,
                         std::int64_t timeIndex);

// [1, 1, P]: row `timeIndex` of an encoder projection [1, T, P]; the same
// checks as fillEncoderProjStep.
ml::MLMultiArray extractEncoderProjStep(const ml::MLMultiArray& projection, std::int64_t timeIndex);

// [1, H, 1]: time index 0 of a prediction-network output [1, H, ≥ 1].
// Throws ASRError(processingFailed) "Decoder failed" for another shape.
ml::MLMultiArray sliceDecoderOutput(const ml::MLMultiArray& decoderOutput);

// The index of the first largest element among all elements of `logits`.
// Throws ASRError(processingFailed) with `failureMessage` when it has none.
std::int64_t argMax(const ml::MLMultiArray& logits, const char* failureMessage);

// The index, in storage order, of the first largest value of a float32
// array whose elements are packed without gaps (in any axis order). Throws
// ASRError(processingFailed) with `failureMessage` for another element type,
// a gapped or overlapping layout, or no elements.
std::int64_t findMaxIndex(const ml::MLMultiArray& logits,
                          const char* failureMessage = "Logits hold no packed float32 values");

} // namespace kestrune::NemotronChunkArrays
