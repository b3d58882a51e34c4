/*
 * Builds typed tensors from flat vectors and reads tensors back as floats. Both makers go through
 * filledArray, which compares the value count with the shape before it allocates and copies.
 */
#include "Supertonic3MultiArray.h"

#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"

#include <cstring>
#include <string>

namespace kestrune {

namespace {

// Value and dataType must describe the same element type, since the bytes are copied without
// conversion. The two callers below keep them paired.
template <typename Value>
ml::MLMultiArray filledArray(const std::vector<Value>& values,
                             const std::vector<std::int64_t>& shape,
                             ml::MLMultiArrayDataType dataType, const char* stage) {
    std::int64_t expected = 1;
    for (const std::int64_t extent : shape) {
        expected *= extent;
    }
    // The sign is tested before the cast, which would turn a negative product into a huge size.
    // Shape {2, 3} needs 6 values, and {2, 0} accepts an empty vector.
    if (expected < 0 || static_cast<std::size_t>(expected) != values.size()) {
        throw Supertonic3Error::invalidTensorShape(
            stage, std::to_string(expected) + " (shape " + ShapeText::bracketed(shape) + ")",
            std::to_string(values.size()));
    }
    ml::MLMultiArray array(shape, dataType);
    // Skipped when empty because memcpy must not be given a null pointer, even for zero bytes.
    if (!values.empty()) {
        std::memcpy(array.dataPointer(), values.data(), values.size() * sizeof(Value));
    }
    return array;
}

} // namespace

ml::MLMultiArray Supertonic3MultiArray::makeFloat32(const std::vector<float>& values,
                                                    const std::vector<std::int64_t>& shape) {
    return filledArray(values, shape, ml::MLMultiArrayDataType::float32, "makeFloat32");
}

ml::MLMultiArray Supertonic3MultiArray::makeInt32(const std::vector<std::int32_t>& values,
                                                  const std::vector<std::int64_t>& shape) {
    return filledArray(values, shape, ml::MLMultiArrayDataType::int32, "makeInt32");
}

std::vector<float> Supertonic3MultiArray::extractFloats(const ml::MLMultiArray& array) {
    return ml::MultiArrayValues::floats(array, array.count());
}

} // namespace kestrune
