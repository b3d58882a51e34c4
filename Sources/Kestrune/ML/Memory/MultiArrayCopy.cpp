/*
 * Moves or clears array elements by linear index while honouring each array's strides. Filling or
 * zeroing a dense array is one memcpy or memset; other cases are walked by forEachInnermostRun,
 * whose runs are handled whole when the inner stride is 1 and element by element otherwise.
 * Offsets and strides count elements, so they are multiplied by the element size before being
 * added to byte pointers.
 */
#include "MultiArrayCopy.h"

namespace kestrune::ml {

namespace {

// Copies `count` elements of `size` bytes, stored one after another at
// `source`, into the elements with the linear indices [begin, begin +
// count) of the layout whose first element is at `to`.
void copyContiguousIntoLayout(std::span<const std::int64_t> shape,
                              std::span<const std::int64_t> strides, std::int64_t size,
                              std::byte* to, std::int64_t begin, const void* source,
                              std::int64_t count) {
    // Calling back() on a scalar's empty strides would be undefined, hence the 1.
    const std::int64_t innerStride = strides.empty() ? 1 : strides.back();
    const auto* from = static_cast<const std::byte*>(source);
    // In a dense layout linear index and element offset agree, so one copy covers all rows. A
    // count of zero goes on to the walk, which returns at once, so memcpy is not called with a
    // possibly null source.
    if (count > 0 && isRowMajorContiguous(shape, strides)) {
        std::memcpy(to + begin * size, from, static_cast<std::size_t>(count * size));
        return;
    }
    forEachInnermostRun(shape, strides, begin, begin + count,
                        [&](std::int64_t linear, std::int64_t offset, std::int64_t length) {
                            // Shape [2, 3] with strides [4, 1], begin 1 and count 4 gives the runs
                            // (1, 1, 2) and (3, 4, 2): source elements 0 and 1 go to offsets 1 and
                            // 2, elements 2 and 3 to offsets 4 and 5. Offset 3 is padding and
                            // stays untouched.
                            const std::byte* run = from + (linear - begin) * size;
                            std::byte* target = to + offset * size;
                            if (innerStride == 1) {
                                std::memcpy(target, run, static_cast<std::size_t>(length * size));
                                return;
                            }
                            for (std::int64_t i = 0; i < length; ++i) {
                                std::memcpy(target + i * innerStride * size, run + i * size,
                                            static_cast<std::size_t>(size));
                            }
                        });
}

} // namespace

void copyContiguousInto(MLMultiArray& destination, std::int64_t begin, const void* source,
                        std::int64_t count) {
    copyContiguousIntoLayout(destination.shape(), destination.strides(),
                             static_cast<std::int64_t>(byteSize(destination.dataType())),
                             destination.dataPointer(), begin, source, count);
}

void copyContiguousInto(const TensorTarget& destination, const void* source, std::int64_t count) {
    // The copy starts at linear index 0, so count may not exceed the target's element count.
    copyContiguousIntoLayout(destination.shape, destination.strides,
                             static_cast<std::int64_t>(elementSize(destination.elementType)),
                             static_cast<std::byte*>(destination.data), 0, source, count);
}

void zeroElements(MLMultiArray& array, std::int64_t begin, std::int64_t end) {
    const auto size = static_cast<std::int64_t>(byteSize(array.dataType()));
    const std::int64_t innerStride = array.strides().empty() ? 1 : array.strides().back();
    std::byte* elements = array.dataPointer();
    if (begin < end && isRowMajorContiguous(array.shape(), array.strides())) {
        std::memset(elements + begin * size, 0, static_cast<std::size_t>((end - begin) * size));
        return;
    }
    forEachInnermostRun(array.shape(), array.strides(), begin, end,
                        [&](std::int64_t, std::int64_t offset, std::int64_t length) {
                            std::byte* run = elements + offset * size;
                            if (innerStride == 1) {
                                std::memset(run, 0, static_cast<std::size_t>(length * size));
                                return;
                            }
                            // Clearing one element at a time leaves the bytes between strided
                            // elements as they were.
                            for (std::int64_t i = 0; i < length; ++i) {
                                std::memset(run + i * innerStride * size, 0,
                                            static_cast<std::size_t>(size));
                            }
                        });
}

void copyElements(const MLMultiArray& source, MLMultiArray& destination) {
    const auto size = static_cast<std::int64_t>(byteSize(destination.dataType()));
    const std::int64_t fromStride = source.strides().empty() ? 1 : source.strides().back();
    const std::int64_t toStride = destination.strides().empty() ? 1 : destination.strides().back();
    const std::byte* from = source.dataPointer();
    std::byte* to = destination.dataPointer();
    forEachInnermostRun(
        destination.shape(), destination.strides(), 0, destination.count(),
        [&](std::int64_t linear, std::int64_t offset, std::int64_t length) {
            // Runs follow the destination's rows, so the source position is looked up anew for
            // each one. With shape [2, 3], source strides [3, 1] and destination strides [4, 1],
            // linear index 3 is source offset 3 and destination offset 4.
            const std::byte* run =
                from + stridedOffset(source.shape(), source.strides(), linear) * size;
            std::byte* target = to + offset * size;
            if (fromStride == 1 && toStride == 1) {
                // memmove allows a run's source and target bytes to overlap, as when an array is
                // copied onto itself.
                std::memmove(target, run, static_cast<std::size_t>(length * size));
                return;
            }
            for (std::int64_t i = 0; i < length; ++i) {
                std::memmove(target + i * toStride * size, run + i * fromStride * size,
                             static_cast<std::size_t>(size));
            }
        });
}

} // namespace kestrune::ml
