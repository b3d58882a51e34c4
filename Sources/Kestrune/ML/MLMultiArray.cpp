/*
 * Creates numeric arrays over their own or borrowed memory and reads and writes their elements
 * through the strides. Both constructors check sizes first and then freeze everything in one
 * shared State, so later methods can trust shape, strides and count without checking again. Single
 * elements go through elementAddress, which holds the bounds check, while reset walks whole runs.
 * Values pass in and out as double whatever the element type.
 */
#include "MLMultiArray.h"

#include "Kestrune/ML/Memory/AlignedMemory.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/ML/Memory/StridedLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace kestrune::ml {
namespace {

std::shared_ptr<std::byte> allocateZeroed(const std::vector<std::int64_t>& shape,
                                          MLMultiArrayDataType dataType, std::size_t& byteCount) {
    const std::optional<std::int64_t> count = checkedElementCount(shape);
    if (!count) {
        throw std::invalid_argument("A multi-array's extents must not be negative.");
    }
    // The product is checked because a wrapped size would give a block far smaller than the shape
    // needs.
    if (__builtin_mul_overflow(static_cast<std::size_t>(*count), byteSize(dataType), &byteCount)) {
        throw std::bad_alloc();
    }
    // Whole cache lines, at least one.
    const std::size_t allocated =
        std::max(MLMultiArray::alignment, (byteCount + MLMultiArray::alignment - 1) /
                                              MLMultiArray::alignment * MLMultiArray::alignment);
    // Rounding up gives 128 for 100 bytes and 64 for none. Near the top of the range the addition
    // wraps round to a small number, which this comparison catches.
    if (allocated < byteCount) {
        throw std::bad_alloc();
    }
    std::shared_ptr<std::byte> memory =
        allocateAlignedMemory(allocated, MLMultiArray::alignment, true);
    if (!memory) {
        throw std::bad_alloc();
    }
    // The caller gets the padded size: a 2 by 3 float32 array needs 24 bytes but reports 64.
    byteCount = allocated;
    return memory;
}

// The integer an int32 element holds for `value`.
std::int32_t int32Value(double value) {
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping comes before the cast, which is undefined outside the int32 range. So 3e9 becomes
    // 2147483647 and -2.7 becomes -2. A double holds both limits exactly.
    return static_cast<std::int32_t>(
        std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

template <typename T>
T load(const std::byte* address) {
    // Copying the bytes avoids the alignment and aliasing rules that a cast pointer would have to
    // meet.
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <typename T>
void store(std::byte* address, T value) {
    std::memcpy(address, &value, sizeof value);
}

template <typename T>
void fill(const MLMultiArray& array, T value) {
    // An array with an empty shape has no last stride to read; its single element counts as a
    // dense run.
    const std::int64_t innerStride = array.strides().empty() ? 1 : array.strides().back();
    auto* elements = reinterpret_cast<T*>(array.dataPointer());
    forEachInnermostRun(array.shape(), array.strides(), 0, array.count(),
                        [&](std::int64_t, std::int64_t offset, std::int64_t length) {
                            T* run = elements + offset;
                            if (innerStride == 1) {
                                std::fill_n(run, length, value);
                                return;
                            }
                            // With a stride of 2 this writes run[0], run[2], run[4] and leaves the
                            // elements between them alone.
                            for (std::int64_t i = 0; i < length; ++i) {
                                run[i * innerStride] = value;
                            }
                        });
}

} // namespace

MLMultiArray::MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType) {
    std::size_t byteCount = 0;
    std::shared_ptr<std::byte> memory = allocateZeroed(shape, dataType, byteCount);
    // Strides and count are taken here because the shape is moved into State below.
    std::vector<std::int64_t> strides = contiguousStrides(shape);
    const std::int64_t count = elementCount(shape);
    state_ = std::make_shared<const State>(
        State{std::move(memory), byteCount, std::move(shape), std::move(strides), dataType, count});
}

MLMultiArray::MLMultiArray(std::shared_ptr<std::byte> memory, std::size_t byteCount,
                           std::vector<std::int64_t> shape, MLMultiArrayDataType dataType,
                           std::vector<std::int64_t> strides) {
    // The reach runs from the first element to just past the furthest one. Shape [2, 3] with
    // strides [4, 1] has its furthest element at offset 6, so it reaches 7 elements, or 28 bytes
    // of float32.
    const std::optional<std::int64_t> reach = stridedReach(shape, strides);
    if (!reach) {
        throw std::invalid_argument(
            "A multi-array needs one stride per extent and no negative extent or stride.");
    }
    std::size_t reachBytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(*reach), byteSize(dataType), &reachBytes) ||
        reachBytes > byteCount) {
        throw std::invalid_argument("A multi-array's elements would lie beyond its memory.");
    }
    // Null memory is accepted only for an array without elements.
    if (!memory && *reach > 0) {
        throw std::invalid_argument("A multi-array with elements needs memory.");
    }
    const std::int64_t count = elementCount(shape);
    state_ = std::make_shared<const State>(
        State{std::move(memory), byteCount, std::move(shape), std::move(strides), dataType, count});
}

std::byte* MLMultiArray::elementAddress(std::int64_t index) const {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("The index " + std::to_string(index) +
                                " lies outside a multi-array of " + std::to_string(count()) +
                                " elements.");
    }
    // Strides count elements, so the offset is scaled to bytes. With shape [2, 3] and strides [4,
    // 1], index 4 is row 1, column 1: offset 5, or 20 bytes for float32.
    return dataPointer() + stridedOffset(shape(), strides(), index) *
                               static_cast<std::int64_t>(byteSize(dataType()));
}

double MLMultiArray::value(std::int64_t index) const {
    const std::byte* address = elementAddress(index);
    switch (dataType()) {
    case MLMultiArrayDataType::float32:
        return load<float>(address);
    case MLMultiArrayDataType::float16:
        return float16Value(load<std::uint16_t>(address));
    case MLMultiArrayDataType::int32:
        return load<std::int32_t>(address);
    case MLMultiArrayDataType::float64:
        return load<double>(address);
    }
    return 0;
}

void MLMultiArray::setValue(std::int64_t index, double value) {
    std::byte* address = elementAddress(index);
    switch (dataType()) {
    case MLMultiArrayDataType::float32:
        store(address, static_cast<float>(value));
        break;
    case MLMultiArrayDataType::float16:
        store(address, float16Bits(static_cast<float>(value)));
        break;
    case MLMultiArrayDataType::int32:
        store(address, int32Value(value));
        break;
    case MLMultiArrayDataType::float64:
        store(address, value);
        break;
    }
}

void MLMultiArray::reset(double value) {
    switch (dataType()) {
    case MLMultiArrayDataType::float32:
        fill(*this, static_cast<float>(value));
        break;
    case MLMultiArrayDataType::int32:
        fill(*this, int32Value(value));
        break;
    case MLMultiArrayDataType::float16:
    case MLMultiArrayDataType::float64:
        break;
    }
}

void MLMultiArray::prefetchToNeuralEngine() const {
    // value(0) would throw for an empty array.
    if (count() == 0) {
        return;
    }
    // volatile forces both reads to happen although their results are not used.
    volatile double first = value(0);
    volatile double last = value(count() - 1);
    static_cast<void>(first);
    static_cast<void>(last);
}

MLMultiArray MLMultiArray::int32Scalar(std::vector<std::int64_t> shape, std::int64_t value) {
    MLMultiArray array(std::move(shape), MLMultiArrayDataType::int32);
    // Throws std::out_of_range if the shape has a zero extent, as there is no first element. A
    // value beyond int32 saturates in setValue.
    array.setValue(0, static_cast<double>(value));
    return array;
}

} // namespace kestrune::ml
