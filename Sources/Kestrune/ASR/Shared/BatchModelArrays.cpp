/*
 * Converts between plain C++ values and the model arrays, with a missing output turned into an
 * exception that carries the caller's message.
 */
#include "BatchModelArrays.h"

#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <string>
#include <utility>

namespace kestrune {

ml::MLMultiArray BatchModelArrays::requiredOutput(const ml::MLDictionaryFeatureProvider& result,
                                                  std::string_view name, std::string_view message) {
    const std::optional<ml::MLFeatureValue> value = result.featureValue(name);
    // An absent feature and a feature of another type both end as null and so give the same error.
    const ml::MLMultiArray* array = value ? value->multiArrayValue() : nullptr;
    if (array == nullptr) {
        throw ASRError::processingFailed(std::string(message));
    }
    return *array;
}

ml::MLMultiArray BatchModelArrays::int32Scalar(std::int64_t value) {
    ml::MLMultiArray array({1}, ml::MLMultiArrayDataType::int32);
    // The value passes through a double, which holds every int32 exactly.
    array.setValue(0, static_cast<double>(value));
    return array;
}

ml::MLMultiArray BatchModelArrays::paddedFloats(std::vector<std::int64_t> shape,
                                                std::span<const float> values) {
    ml::MLMultiArray array(std::move(shape), ml::MLMultiArrayDataType::float32);
    // An empty span may have a null data pointer, so nothing is copied and the array stays all
    // zero.
    if (!values.empty()) {
        ml::copyContiguousInto(array, 0, values.data(), static_cast<std::int64_t>(values.size()));
    }
    return array;
}

} // namespace kestrune
