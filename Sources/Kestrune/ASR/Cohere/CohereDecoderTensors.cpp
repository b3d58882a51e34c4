/*
 * Builds the attention masks the decoder reads and turns its scores into plain floats. Both mask
 * builders allocate an array, zero it and, where positions must be closed, overwrite the tail with
 * maskedValue, so zeroFill has to come before mask. Dense arrays of the common element types are
 * handled through the raw pointer; other layouts and types go element by element.
 */
#include "CohereDecoderTensors.h"

#include "CohereAsrConfig.h"
#include "Kestrune/ML/Memory/Float16.h"

#include <algorithm>
#include <cstring>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// With contiguous strides, linear index i is also element i in memory, which the raw-pointer paths
// depend on. An array with padded strides must go through value and setValue instead.
bool isDense(const MLMultiArray& array) {
    return array.strides() == ml::contiguousStrides(array.shape());
}

} // namespace

MLMultiArrayDataType CohereDecoderTensors::cacheDataType(const ml::MLModelDescription& decoder) {
    const ml::MLFeatureDescription* cache = decoder.input("k_cache_0");
    return cache != nullptr ? cache->dataType : MLMultiArrayDataType::float16;
}

void CohereDecoderTensors::zeroFill(MLMultiArray& array) {
    const MLMultiArrayDataType type = array.dataType();
    // Zero is all zero bits in these three types, so clearing bytes equals writing 0.0 to each
    // element.
    const bool raw = type == MLMultiArrayDataType::float16 ||
                     type == MLMultiArrayDataType::float32 || type == MLMultiArrayDataType::int32;
    if (raw && isDense(array)) {
        std::memset(array.dataPointer(), 0, std::size_t(array.count()) * ml::byteSize(type));
        return;
    }
    for (std::int64_t index = 0; index < array.count(); ++index) {
        array.setValue(index, 0.0);
    }
}

// Marks the half-open range [from, to); an empty or reversed range changes nothing. The dense
// paths do no bounds check, so callers clamp both ends to the array first.
void CohereDecoderTensors::mask(MLMultiArray& array, std::int64_t from, std::int64_t to) {
    if (from >= to) {
        return;
    }
    if (isDense(array) && array.dataType() == MLMultiArrayDataType::float16) {
        const std::uint16_t bits = ml::float16Bits(maskedValue);
        auto* values = reinterpret_cast<std::uint16_t*>(array.dataPointer());
        std::fill(values + from, values + to, bits);
    } else if (isDense(array) && array.dataType() == MLMultiArrayDataType::float32) {
        auto* values = reinterpret_cast<float*>(array.dataPointer());
        std::fill(values + from, values + to, maskedValue);
    } else {
        for (std::int64_t index = from; index < to; ++index) {
            array.setValue(index, double(maskedValue));
        }
    }
}

MLMultiArray CohereDecoderTensors::buildCrossAttentionMask(int encoderSeqLen, int encoderValid,
                                                           MLMultiArrayDataType dtype) {
    MLMultiArray result({1, 1, 1, encoderSeqLen}, dtype);
    zeroFill(result);
    // The clamp keeps the range inside the array: with 10 frames, 4 valid masks 4 to 9, 12 valid
    // masks none and a negative count masks all.
    mask(result, std::max(0, std::min(encoderSeqLen, encoderValid)), encoderSeqLen);
    return result;
}

MLMultiArray CohereDecoderTensors::buildSelfAttentionMask(int step, bool useStatic,
                                                          MLMultiArrayDataType dtype) {
    if (!useStatic) {
        MLMultiArray result({1, 1, 1, step + 1}, dtype);
        zeroFill(result);
        return result;
    }
    constexpr int positions = CohereAsrConfig::maxSeqLen;
    MLMultiArray result({1, 1, 1, positions}, dtype);
    zeroFill(result);
    // Step 0 leaves position 0 open and masks the rest; from the last position on, the minimum
    // makes the range empty.
    mask(result, std::min(step + 1, positions), positions);
    return result;
}

void CohereDecoderTensors::copyLogitsFloat32(const MLMultiArray& logits,
                                             std::vector<float>& scores) {
    const std::size_t count = std::size_t(logits.count());
    scores.resize(count);
    if (isDense(logits) && logits.dataType() == MLMultiArrayDataType::float32) {
        std::memcpy(scores.data(), logits.dataPointer(), count * sizeof(float));
    } else if (isDense(logits) && logits.dataType() == MLMultiArrayDataType::float16) {
        // Half floats are read as 16-bit patterns and widened one at a time.
        const auto* values = reinterpret_cast<const std::uint16_t*>(logits.dataPointer());
        for (std::size_t index = 0; index < count; ++index) {
            scores[index] = ml::float16Value(values[index]);
        }
    } else {
        for (std::size_t index = 0; index < count; ++index) {
            scores[index] = float(logits.value(std::int64_t(index)));
        }
    }
}

} // namespace kestrune
