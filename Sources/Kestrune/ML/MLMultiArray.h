#pragma once

#include "MLMultiArrayDataType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrune::ml {

// A multi-dimensional array of numbers, as models take and return them: a
// shape, strides counted in elements, an element type and the memory the
// elements live in. The memory is either the array's own or borrowed from
// another array (a view); either way it stays valid while any array using
// it lives. Copies share the memory, as handles onto one array do: a value
// written through one copy is seen through all of them. The shape, strides
// and type never change.
class MLMultiArray {
public:
    // Alignment of the memory the array allocates itself.
    static constexpr std::size_t alignment = 64;

    // A new array with every element zero, densely packed in row-major
    // order. Throws std::invalid_argument for a negative extent and
    // std::bad_alloc when the memory cannot be had.
    MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType);

    // An array over memory provided by the caller: `byteCount` bytes from
    // `memory` on, shared by the array and its copies. Throws
    // std::invalid_argument when shape and strides differ in rank, an extent
    // or stride is negative, or an element would lie beyond `byteCount`.
    MLMultiArray(std::shared_ptr<std::byte> memory, std::size_t byteCount,
                 std::vector<std::int64_t> shape, MLMultiArrayDataType dataType,
                 std::vector<std::int64_t> strides);

    // An int32 array of `shape` holding `value` in its first element and
    // zeros elsewhere: the token, length and index inputs models take.
    static MLMultiArray int32Scalar(std::vector<std::int64_t> shape, std::int64_t value);

    const std::vector<std::int64_t>& shape() const { return state_->shape; }
    const std::vector<std::int64_t>& strides() const { return state_->strides; }
    MLMultiArrayDataType dataType() const { return state_->dataType; }
    // The number of elements (1 for an empty shape).
    std::int64_t count() const { return state_->count; }

    // The first element's memory and the handle that keeps it alive.
    std::byte* dataPointer() const { return state_->memory.get(); }
    const std::shared_ptr<std::byte>& memory() const { return state_->memory; }
    // How many bytes from dataPointer() on belong to the array's memory.
    std::size_t byteCount() const { return state_->byteCount; }

    // The element with this linear (row-major) index, found through the
    // strides. Throws std::out_of_range outside 0 ..< count().
    double value(std::int64_t index) const;
    // Stores the value, converted to the element type (integers truncate
    // toward zero and saturate, NaN becomes 0; float16 rounds to nearest
    // even).
    void setValue(std::int64_t index, double value);

    // Sets every element of a float32 or int32 array to `value` (integers
    // truncate toward zero); float16 and float64 arrays are left as they
    // are. Elements are found through the strides, so every row is filled
    // and the padding between rows stays untouched.
    void reset(double value);

    // Reads the first and the last element so their memory is at hand for
    // the next model call; does nothing for an empty array.
    void prefetchToNeuralEngine() const;

private:
    std::byte* elementAddress(std::int64_t index) const;

    // Shared by every copy, so copying an array costs one reference count.
    struct State {
        std::shared_ptr<std::byte> memory;
        std::size_t byteCount = 0;
        std::vector<std::int64_t> shape;
        std::vector<std::int64_t> strides;
        MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
        std::int64_t count = 0;
    };

    std::shared_ptr<const State> state_;
};

} // namespace kestrune::ml
