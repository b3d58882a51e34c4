/*
 * Maps the array element types to their sizes, their names and the tensor types of the backend.
 * The switches have no default, so a compiler can warn when a new enumerator is not handled; a
 * case that only breaks takes the value returned after its switch.
 */
#include "MLMultiArrayDataType.h"

#include "Kestrune/Shared/RawValueSupport.h"

#include <array>

namespace kestrune::ml {

std::size_t byteSize(MLMultiArrayDataType dataType) {
    switch (dataType) {
    case MLMultiArrayDataType::float16:
        return 2;
    case MLMultiArrayDataType::float64:
        return 8;
    case MLMultiArrayDataType::float32:
    case MLMultiArrayDataType::int32:
        break;
    }
    return 4;
}

std::string_view toRawValue(MLMultiArrayDataType dataType) {
    switch (dataType) {
    case MLMultiArrayDataType::float32:
        return "float32";
    case MLMultiArrayDataType::float16:
        return "float16";
    case MLMultiArrayDataType::int32:
        return "int32";
    case MLMultiArrayDataType::float64:
        return "float64";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::optional<MLMultiArrayDataType> multiArrayDataTypeFromRawValue(std::string_view rawValue) {
    // A new type has to be added here too, or its name will not be recognised.
    constexpr std::array allTypes{MLMultiArrayDataType::float32, MLMultiArrayDataType::float16,
                                  MLMultiArrayDataType::int32, MLMultiArrayDataType::float64};
    return enumFromRawValue(allTypes, rawValue);
}

std::optional<TensorElementType> tensorElementType(MLMultiArrayDataType dataType) {
    switch (dataType) {
    case MLMultiArrayDataType::float32:
        return TensorElementType::float32;
    case MLMultiArrayDataType::float16:
        return TensorElementType::float16;
    case MLMultiArrayDataType::int32:
        return TensorElementType::int32;
    // Callers must test the result before using it, as readFeature does to refuse such features.
    case MLMultiArrayDataType::float64:
        break;
    }
    return std::nullopt;
}

// Reverses tensorElementType, and needs no optional because each tensor type has an array type.
MLMultiArrayDataType multiArrayDataType(TensorElementType elementType) {
    switch (elementType) {
    case TensorElementType::float16:
        return MLMultiArrayDataType::float16;
    case TensorElementType::int32:
        return MLMultiArrayDataType::int32;
    case TensorElementType::float32:
        break;
    }
    return MLMultiArrayDataType::float32;
}

} // namespace kestrune::ml
