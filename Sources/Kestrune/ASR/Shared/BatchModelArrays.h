#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrune {

// The arrays a batch recognizer hands its models and takes back from them.
struct BatchModelArrays {
    BatchModelArrays() = delete;

    // The multi-array output `name`; ASRError::processingFailed(message)
    // when the result has none.
    static ml::MLMultiArray requiredOutput(const ml::MLDictionaryFeatureProvider& result,
                                           std::string_view name, std::string_view message);

    // A [1] int32 array holding `value`.
    static ml::MLMultiArray int32Scalar(std::int64_t value);

    // A zero-filled float32 array of `shape` whose first elements, in
    // row-major order, are `values` (which must fit).
    static ml::MLMultiArray paddedFloats(std::vector<std::int64_t> shape,
                                         std::span<const float> values);
};

} // namespace kestrune
