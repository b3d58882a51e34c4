#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <span>
#include <vector>

// Flat row-major value arrays to and from the model layer's multi-arrays.
namespace kestrune::StyleTTS2MultiArray {

// A new densely packed float32 (int32) array of `shape` holding `values` in
// order. Throws StyleTTS2Error::invalidTensorShape when the number of values
// is not the product of the shape (1 for an empty shape), and the model
// layer's error when the array cannot be made.
ml::MLMultiArray makeFloat32(std::span<const float> values, const std::vector<std::int64_t>& shape);
ml::MLMultiArray makeInt32(std::span<const std::int32_t> values,
                           const std::vector<std::int64_t>& shape);

// Every element as a 32-bit float, in row-major order through the array's
// strides: float32 bit for bit, float16, float64 and int32 converted.
std::vector<float> extractFloats(const ml::MLMultiArray& array);

std::vector<std::int64_t> shape(const ml::MLMultiArray& array);

} // namespace kestrune::StyleTTS2MultiArray
