/*
 * Creates arrays whose rows are padded to whole tiles, makes views onto them, and copies or
 * converts between layouts. New arrays and views without explicit strides take their layout from
 * calculateOptimalStrides, and outerExtent then measures how many elements that layout spans,
 * padding included. This span sizes an allocation and bounds a view, so the two must keep using
 * the same measure. Size arithmetic that overflows is reported as an ANEMemoryError instead of
 * wrapping into a small allocation.
 */
#include "ANEMemoryUtils.h"

#include "AlignedMemory.h"
#include "Float16.h"
#include "MultiArrayCopy.h"
#include "StridedLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrune::ml::ANEMemoryUtils {
namespace {

// First stride times first extent: how far a layout reaches by its
// outermost dimension; 0 without extents.
std::int64_t outerExtent(const std::vector<std::int64_t>& shape,
                         const std::vector<std::int64_t>& strides) {
    if (shape.empty() || strides.empty()) {
        return 0;
    }
    std::int64_t extent = 0;
    // Saturating makes the callers' own checks fail: even at 2 bytes per element, the maximum
    // overflows once createAlignedArray adds its rounding term, and it exceeds the extent of any
    // ordinary view source.
    if (__builtin_mul_overflow(strides.front(), shape.front(), &extent)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return extent;
}

} // namespace

int getElementSize(MLMultiArrayDataType dataType) {
    return static_cast<int>(byteSize(dataType));
}

std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    if (shape.size() < 2) {
        return strides;
    }
    const std::int64_t last = shape.back();
    // Rounds up by integer division: an extent of 17 gives 32 / 16 * 16 = 32, while 16 gives 31 /
    // 16 * 16 = 16 and gains no padding.
    strides[shape.size() - 2] = (last + aneTileSize - 1) / aneTileSize * aneTileSize;
    // Starts at the third dimension from the right, so the body does not run for two extents; each
    // stride needs the one to its right first.
    for (std::size_t i = shape.size() - 2; i-- > 0;) {
        strides[i] = strides[i + 1] * shape[i + 1];
    }
    return strides;
}

MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape,
                                MLMultiArrayDataType dataType, bool zeroClear) {
    // A missing count can mean a negative extent or an overflow, so the loop picks out the
    // caller's mistake before the rest is reported as a failed allocation.
    if (!checkedElementCount(shape)) {
        for (const std::int64_t extent : shape) {
            if (extent < 0) {
                throw std::invalid_argument("A multi-array's extents must not be negative.");
            }
        }
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    }
    const std::vector<std::int64_t> strides = calculateOptimalStrides(shape);
    // The padded strides of a huge shape can overflow where its count did not.
    if (!stridedReach(shape, strides)) {
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    }
    std::size_t byteCount = 0;
    std::size_t allocationSize = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(outerExtent(shape, strides)),
                               byteSize(dataType), &byteCount) ||
        __builtin_add_overflow(byteCount, aneAlignment - 1, &allocationSize)) {
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    }
    // The rounding term is already added, so this division rounds up: 20 float32 elements take 80
    // bytes, become 143 and end as 128. The lower bound gives an array with a zero extent, or with
    // no extents, a real 64-byte block.
    allocationSize = std::max(aneAlignment, allocationSize / aneAlignment * aneAlignment);
    std::shared_ptr<std::byte> memory =
        allocateAlignedMemory(allocationSize, aneAlignment, zeroClear);
    if (!memory) {
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    }
    return MLMultiArray(std::move(memory), allocationSize, shape, dataType, strides);
}

MLMultiArray createZeroCopyView(const MLMultiArray& source, std::int64_t offset,
                                const std::vector<std::int64_t>& shape,
                                const std::optional<std::vector<std::int64_t>>& strides) {
    const std::vector<std::int64_t> viewStrides =
        strides ? *strides : calculateOptimalStrides(shape);
    const auto size = static_cast<std::int64_t>(byteSize(source.dataType()));
    const std::optional<std::int64_t> reach = stridedReach(shape, viewStrides);
    const auto available = static_cast<std::int64_t>(source.byteCount()) / size;
    std::int64_t end = 0;
    // The view must fit both the source's padded outer extent and the bytes actually behind it.
    // For a float32 source of shape [4, 16], whose extent is 64, a [3, 16] view at offset 16 ends
    // at 64 and fits, while at offset 32 it ends at 80 and is refused. Testing reach first guards
    // the later dereference.
    const bool fits = offset >= 0 && reach &&
                      !__builtin_add_overflow(offset, outerExtent(shape, viewStrides), &end) &&
                      end <= outerExtent(source.shape(), source.strides()) && offset <= available &&
                      *reach <= available - offset;
    if (!fits) {
        throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    }
    // This aliasing constructor shares ownership with the source's memory but points at the view's
    // first element, so the block outlives the source if the view does. The byte count passed
    // below shrinks by the same offset, which keeps views of views bounded.
    std::shared_ptr<std::byte> memory(source.memory(), source.dataPointer() + offset * size);
    return MLMultiArray(std::move(memory),
                        source.byteCount() - static_cast<std::size_t>(offset * size), shape,
                        source.dataType(), viewStrides);
}

void strideAwareCopy(const MLMultiArray& source, MLMultiArray& destination) {
    if (source.shape() != destination.shape() || source.dataType() != destination.dataType() ||
        source.shape().empty() || source.count() == 0) {
        return;
    }
    const auto size = byteSize(source.dataType());
    if (source.strides() == destination.strides()) {
        // Equal layouts: everything from the first element to the last, gaps
        // included, in one move.
        const std::int64_t reach = stridedReach(source.shape(), source.strides()).value_or(0);
        // memmove stays correct when the two arrays overlap, as views of one block can.
        std::memmove(destination.dataPointer(), source.dataPointer(),
                     static_cast<std::size_t>(reach) * size);
        return;
    }
    copyElements(source, destination);
}

MLMultiArray convertToFloat16(const MLMultiArray& source) {
    if (source.dataType() != MLMultiArrayDataType::float32) {
        throw ANEMemoryError(ANEMemoryError::Case::unsupportedDataType);
    }
    // Clearing is skipped because each element is written next; the padding between rows keeps
    // indeterminate bytes.
    MLMultiArray converted =
        createAlignedArray(source.shape(), MLMultiArrayDataType::float16, false);
    transformElements<float, std::uint16_t>(source, converted, float16Bits);
    return converted;
}

} // namespace kestrune::ml::ANEMemoryUtils
