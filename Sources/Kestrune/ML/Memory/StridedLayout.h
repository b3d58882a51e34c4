#pragma once

// Walking the elements of a strided array in linear index order, one run
// along the innermost dimension at a time.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune::ml {

// The number of elements a shape holds (1 for a scalar's empty shape), or
// nothing when an extent is negative or the count overflows.
inline std::optional<std::int64_t> checkedElementCount(std::span<const std::int64_t> shape) {
    std::int64_t count = 1;
    for (const std::int64_t extent : shape) {
        if (extent < 0 || __builtin_mul_overflow(count, extent, &count)) {
            return std::nullopt;
        }
    }
    return count;
}

// How many elements, counted from the array's start, a layout reaches: one
// past its farthest element, 0 when it holds none. Nothing when an extent or
// a stride is negative, the ranks differ, or the count overflows.
inline std::optional<std::int64_t> stridedReach(std::span<const std::int64_t> shape,
                                                std::span<const std::int64_t> strides) {
    if (shape.size() != strides.size()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> count = checkedElementCount(shape);
    if (!count) {
        return std::nullopt;
    }
    std::int64_t farthest = 0;
    for (std::size_t dimension = 0; dimension < shape.size(); ++dimension) {
        std::int64_t step = 0;
        if (strides[dimension] < 0 ||
            (shape[dimension] > 0 &&
             (__builtin_mul_overflow(shape[dimension] - 1, strides[dimension], &step) ||
              __builtin_add_overflow(farthest, step, &farthest)))) {
            return std::nullopt;
        }
    }
    return *count == 0 ? 0 : farthest + 1;
}

// Whether the layout is densely packed in row-major order, so that the
// element with linear index i lies i elements from the start. Extents of 1
// may carry any stride.
inline bool isRowMajorContiguous(std::span<const std::int64_t> shape,
                                 std::span<const std::int64_t> strides) {
    std::int64_t expected = 1;
    for (std::size_t dimension = shape.size(); dimension-- > 0;) {
        if (shape[dimension] != 1 && strides[dimension] != expected) {
            return false;
        }
        expected *= shape[dimension];
    }
    return true;
}

// The position, in elements from the array's start, of the element with this
// linear (row-major) index. The index must lie inside the shape.
inline std::int64_t stridedOffset(std::span<const std::int64_t> shape,
                                  std::span<const std::int64_t> strides, std::int64_t linearIndex) {
    std::int64_t offset = 0;
    for (std::size_t dimension = shape.size(); dimension-- > 0;) {
        const std::int64_t extent = shape[dimension];
        offset += (linearIndex % extent) * strides[dimension];
        linearIndex /= extent;
    }
    return offset;
}

// Calls visit(linearIndex, elementOffset, length) for each run of elements
// along the innermost dimension that covers the linear indices [begin, end),
// in order. elementOffset is the position of the run's first element in
// elements from the array's start; the run's elements lie the innermost
// stride apart. A scalar (empty shape) is one run of one element.
template <typename Visit>
void forEachInnermostRun(std::span<const std::int64_t> shape, std::span<const std::int64_t> strides,
                         std::int64_t begin, std::int64_t end, Visit&& visit) {
    if (begin >= end) {
        return;
    }
    if (shape.empty()) {
        visit(std::int64_t{0}, std::int64_t{0}, std::int64_t{1});
        return;
    }
    const std::size_t outerCount = shape.size() - 1;
    const std::int64_t rowLength = shape.back();
    const std::int64_t innerStride = strides.back();

    // The outer index of the first row, and the position of that row. The
    // index lives on the stack for the ranks models use, so walking an array
    // allocates nothing.
    constexpr std::size_t stackRank = 8;
    std::array<std::int64_t, stackRank> stackOuter{};
    std::vector<std::int64_t> heapOuter;
    if (outerCount > stackRank) {
        heapOuter.assign(outerCount, 0);
    }
    const std::span<std::int64_t> outer =
        outerCount > stackRank ? std::span<std::int64_t>(heapOuter)
                               : std::span<std::int64_t>(stackOuter).first(outerCount);
    std::int64_t row = begin / rowLength;
    std::int64_t rowOffset = 0;
    for (std::size_t dimension = outerCount; dimension-- > 0;) {
        outer[dimension] = row % shape[dimension];
        row /= shape[dimension];
        rowOffset += outer[dimension] * strides[dimension];
    }

    std::int64_t linear = begin;
    std::int64_t column = begin % rowLength;
    while (linear < end) {
        const std::int64_t length = std::min(rowLength - column, end - linear);
        visit(linear, rowOffset + column * innerStride, length);
        linear += length;
        column = 0;
        // Next row: the rightmost outer index changes fastest.
        for (std::size_t dimension = outerCount; dimension-- > 0;) {
            rowOffset += strides[dimension];
            if (++outer[dimension] < shape[dimension]) {
                break;
            }
            rowOffset -= outer[dimension] * strides[dimension];
            outer[dimension] = 0;
        }
    }
}

} // namespace kestrune::ml
