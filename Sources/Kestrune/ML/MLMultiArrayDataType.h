#pragma once

#include "TorchBackend.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrune::ml {

// The element type of a multi-array. float64 arrays live on the host only:
// a model never takes or returns one.
enum class MLMultiArrayDataType {
    float32,
    float16,
    int32,
    float64,
};

// Bytes per element: 2 for float16, 8 for float64, 4 otherwise.
std::size_t byteSize(MLMultiArrayDataType dataType);

// The name used in model descriptions and messages: "float32", "float16",
// "int32" or "float64".
std::string_view toRawValue(MLMultiArrayDataType dataType);
std::optional<MLMultiArrayDataType> multiArrayDataTypeFromRawValue(std::string_view rawValue);

// The tensor element type a model sees for arrays of this type; nothing for
// float64, which no model takes.
std::optional<TensorElementType> tensorElementType(MLMultiArrayDataType dataType);
MLMultiArrayDataType multiArrayDataType(TensorElementType elementType);

} // namespace kestrune::ml
