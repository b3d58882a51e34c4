#pragma once

// Arrays laid out for the model runtime: 64-byte aligned memory with the
// innermost extent padded to a multiple of 16 elements in the strides, views
// onto such memory, copies between layouts and a float16 conversion.

#include "ANEMemoryError.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::ml::ANEMemoryUtils {

// Alignment, in bytes, of every array allocated here; allocations are whole
// multiples of it.
inline constexpr std::size_t aneAlignment = 64;
// The innermost extent is padded to a multiple of this many elements.
inline constexpr std::int64_t aneTileSize = 16;

// Bytes per element: 2 for float16, 8 for float64, 4 for the others.
int getElementSize(MLMultiArrayDataType dataType);

// Row-major strides whose rows start on multiples of 16 elements: the last
// stride is 1, the one before it the last extent rounded up to a multiple of
// 16, each further one the stride to its right times the extent to its
// right. [2, 3, 20] gives [96, 32, 1]; one extent always gives [1].
std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape);

// A new array with the optimal strides on aligned memory of at least 64
// bytes, zero-filled when asked. Throws ANEMemoryError(allocationFailed)
// when the memory cannot be had, and std::invalid_argument for a negative
// extent.
MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape,
                                MLMultiArrayDataType dataType, bool zeroClear);

// An array over the source's memory from `offset` elements on, of the
// source's type, with the given strides (the optimal ones when none are
// given). It shares the source's memory and keeps it alive. Throws
// ANEMemoryError(invalidShape) when the view would reach beyond the source
// or the offset is negative.
MLMultiArray createZeroCopyView(const MLMultiArray& source, std::int64_t offset,
                                const std::vector<std::int64_t>& shape,
                                const std::optional<std::vector<std::int64_t>>& strides = {});

// Copies the elements of one array into another of the same shape and type,
// each laid out by its own strides: one block when the strides are equal,
// otherwise row by row. Arrays of different shapes or types are left alone.
void strideAwareCopy(const MLMultiArray& source, MLMultiArray& destination);

// A new aligned float16 array of the source's shape holding its values,
// rounded to nearest even, element by element through both arrays' strides.
// Throws ANEMemoryError(unsupportedDataType) unless the source is float32,
// and ANEMemoryError(allocationFailed) when the memory cannot be had.
MLMultiArray convertToFloat16(const MLMultiArray& source);

} // namespace kestrune::ml::ANEMemoryUtils
