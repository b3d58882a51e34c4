#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// The Supertonic-3 engine's tensor helpers.
class Supertonic3MultiArray {
public:
    Supertonic3MultiArray() = delete;

    // A new, densely packed array of the shape holding the values in order.
    // Throws Supertonic3Error::invalidTensorShape (stage "makeFloat32" or
    // "makeInt32") when the number of values is not the shape's element count
    // (1 for an empty shape).
    static ml::MLMultiArray makeFloat32(const std::vector<float>& values,
                                        const std::vector<std::int64_t>& shape);
    static ml::MLMultiArray makeInt32(const std::vector<std::int32_t>& values,
                                      const std::vector<std::int64_t>& shape);

    // Every element in row-major order as a 32-bit float, whatever the
    // element type and the strides.
    static std::vector<float> extractFloats(const ml::MLMultiArray& array);
};

} // namespace kestrune
