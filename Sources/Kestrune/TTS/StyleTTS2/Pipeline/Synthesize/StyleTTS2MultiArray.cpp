/*
 * Packs flat values into the model layer's arrays and unpacks them again. Both makers go through
 * one template that checks the element count against the shape and then copies raw bytes, so the
 * element type of the span has to match the data type passed with it.
 */
#include "StyleTTS2MultiArray.h"

#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace kestrune::StyleTTS2MultiArray {

namespace {

// The product of the extents, or nothing when one is negative or the
// product overflows.
std::optional<std::int64_t> shapeElementCount(const std::vector<std::int64_t>& shape) {
    std::int64_t count = 1;
    for (const std::int64_t extent : shape) {
        // Dividing the limit by the extent finds an overflow before the multiplication happens. A
        // zero extent skips the division and makes the product 0, and a negative extent after it
        // is still refused.
        if (extent < 0 ||
            (extent != 0 && count > std::numeric_limits<std::int64_t>::max() / extent)) {
            return std::nullopt;
        }
        count *= extent;
    }
    return count;
}

template <typename Value>
ml::MLMultiArray makeArray(std::span<const Value> values, const std::vector<std::int64_t>& shape,
                           ml::MLMultiArrayDataType dataType) {
    const std::optional<std::int64_t> count = shapeElementCount(shape);
    if (!count || *count != static_cast<std::int64_t>(values.size())) {
        throw StyleTTS2Error::invalidTensorShape("multi_array",
                                                 std::to_string(values.size()) + " elements",
                                                 ShapeText::bracketed(shape));
    }
    ml::MLMultiArray array(shape, dataType);
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) {
        std::memcpy(array.dataPointer(), values.data(), values.size() * sizeof(Value));
    }
    return array;
}

} // namespace

ml::MLMultiArray makeFloat32(std::span<const float> values,
                             const std::vector<std::int64_t>& shape) {
    return makeArray(values, shape, ml::MLMultiArrayDataType::float32);
}

ml::MLMultiArray makeInt32(std::span<const std::int32_t> values,
                           const std::vector<std::int64_t>& shape) {
    return makeArray(values, shape, ml::MLMultiArrayDataType::int32);
}

std::vector<float> extractFloats(const ml::MLMultiArray& array) {
    return ml::MultiArrayValues::floats(array, array.count());
}

std::vector<std::int64_t> shape(const ml::MLMultiArray& array) {
    return array.shape();
}

} // namespace kestrune::StyleTTS2MultiArray
