#pragma once

#include "Kestrune/ML/MLModelDescription.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <vector>

namespace kestrune {

// The arrays the cache-external decoder reads besides its caches, and the
// reading of its scores.
struct CohereDecoderTensors {
    // The value a masked position holds.
    static constexpr float maskedValue = -10000.0F;

    // The element type of the decoder's "k_cache_0" input; float16 when the
    // decoder does not describe one. The caches and masks use it.
    static ml::MLMultiArrayDataType cacheDataType(const ml::MLModelDescription& decoder);

    // Sets every element to zero.
    static void zeroFill(ml::MLMultiArray& array);

    // [1, 1, 1, S]: 0 for the first encoderValid frames, masked after.
    static ml::MLMultiArray buildCrossAttentionMask(int encoderSeqLen, int encoderValid,
                                                    ml::MLMultiArrayDataType dtype);

    // Static: [1, 1, 1, 108] with positions after `step` masked. Growing:
    // [1, 1, 1, step + 1], all open.
    static ml::MLMultiArray buildSelfAttentionMask(int step, bool useStatic,
                                                   ml::MLMultiArrayDataType dtype);

    // The scores in linear order as floats, written into `scores`.
    static void copyLogitsFloat32(const ml::MLMultiArray& logits, std::vector<float>& scores);

private:
    static void mask(ml::MLMultiArray& array, std::int64_t from, std::int64_t to);
};

} // namespace kestrune
