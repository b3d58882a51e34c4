#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <span>
#include <vector>

// New contiguous model arrays in the three element types the Kokoro stages
// take, built from values or copied from another array. Conversions between
// single and half precision run over the whole buffer at once.
namespace kestrune::KokoroAneArrays {

using Shape = std::vector<std::int64_t>;

// Each throws KokoroAneError::inputProcessingFailed when the number of
// values is not the product of the shape (1 for an empty shape).
ml::MLMultiArray int32Array(const Shape& shape, std::span<const std::int32_t> values);
ml::MLMultiArray float16Array(const Shape& shape, std::span<const float> values);
ml::MLMultiArray float32Array(const Shape& shape, std::span<const float> values);

// Copies of the source's elements, in storage order, into a new float16 or
// float32 array of the shape (an array that is not densely packed, such as
// a broadcast view, is read in row-major order through its strides). Throws
// KokoroAneError::inputProcessingFailed when the source does not hold exactly the shape's number of
// elements.
ml::MLMultiArray float16Array(const Shape& shape, const ml::MLMultiArray& source);
ml::MLMultiArray float32Array(const Shape& shape, const ml::MLMultiArray& source);

// Every element as a single-precision value, in storage order (row-major
// through the strides for an array that is not densely packed).
std::vector<float> readFloats(const ml::MLMultiArray& array);

} // namespace kestrune::KokoroAneArrays
