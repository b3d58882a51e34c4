/*
 * Reads leading array elements into a float vector, with one memcpy for densely strided float32
 * data and an element-by-element conversion through value() for the rest.
 */
#include "MultiArrayValues.h"

#include "Kestrune/ML/TorchBackend.h"

#include <cstring>
#include <stdexcept>

namespace kestrune::ml::MultiArrayValues {

std::vector<float> floats(const MLMultiArray& array, std::int64_t count) {
    if (count < 0 || count > array.count()) {
        throw std::out_of_range("cannot read " + std::to_string(count) + " of " +
                                std::to_string(array.count()) + " elements");
    }
    std::vector<float> values(static_cast<std::size_t>(count));
    if (count == 0) {
        return values;
    }
    // A layout whose strides merely differ on an extent of 1 takes the loop below and yields the
    // same values.
    if (array.dataType() == MLMultiArrayDataType::float32 &&
        array.strides() == contiguousStrides(array.shape())) {
        std::memcpy(values.data(), array.dataPointer(), values.size() * sizeof(float));
        return values;
    }
    for (std::int64_t index = 0; index < count; ++index) {
        values[static_cast<std::size_t>(index)] = static_cast<float>(array.value(index));
    }
    return values;
}

} // namespace kestrune::ml::MultiArrayValues
