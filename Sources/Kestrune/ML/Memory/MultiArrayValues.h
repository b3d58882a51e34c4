#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <vector>

// Reading a model's output as plain numbers, whatever its layout.
namespace kestrune::ml::MultiArrayValues {

// The first `count` elements in row-major order as 32-bit floats, each found
// through the array's strides and converted from its element type. `count`
// must not exceed the array's element count.
std::vector<float> floats(const MLMultiArray& array, std::int64_t count);

} // namespace kestrune::ml::MultiArrayValues
