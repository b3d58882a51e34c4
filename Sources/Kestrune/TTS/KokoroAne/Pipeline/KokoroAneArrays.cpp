/*
 * Builds model input arrays from plain values or from other arrays, and reads arrays back into
 * float vectors. Each builder goes through empty(), which checks the value count against the shape
 * before it allocates. Packed int32, float32 and float16 data is copied or converted in one run;
 * other layouts and types go element by element.
 */
#include "KokoroAneArrays.h"

#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/ML/TorchBackend.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace kestrune::KokoroAneArrays {

namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// An empty shape gives 1, the count of a scalar, and a zero extent gives 0; {1, 3, 4} gives 12.
std::int64_t elementCount(const Shape& shape) {
    std::int64_t count = 1;
    for (const std::int64_t extent : shape) {
        count *= extent;
    }
    return count;
}

// The later copies trust this check: they write as many elements as the source has, so a smaller
// target would be overrun.
void requireCount(const Shape& shape, std::int64_t have) {
    const std::int64_t needed = elementCount(shape);
    if (have != needed) {
        throw KokoroAneError::inputProcessingFailed("array of " + std::to_string(needed) +
                                                    " elements built from " + std::to_string(have) +
                                                    " values");
    }
}

MLMultiArray empty(const Shape& shape, MLMultiArrayDataType type, std::int64_t have) {
    requireCount(shape, have);
    // The caller must fill the result; nothing here sets its elements.
    return MLMultiArray(shape, type);
}

// Whether the elements lie densely packed in row-major order, so the memory
// holds them as one run. Any other layout (a broadcast or strided view) is
// read element by element through its strides, never past its memory.
bool isDense(const MLMultiArray& array) {
    return array.strides() == ml::contiguousStrides(array.shape());
}

// An empty array or vector may hold no memory at all (a null data pointer),
// which memcpy must never be given, even for no bytes.
void copyBytes(const void* source, std::size_t count, void* target) {
    std::copy_n(static_cast<const std::byte*>(source), count, static_cast<std::byte*>(target));
}

// Neither data type nor layout is checked, so the caller must have confirmed both. Even a const
// array yields a writable pointer if Element is not const.
template <typename Element>
Element* elements(const MLMultiArray& array) {
    return reinterpret_cast<Element*>(array.dataPointer());
}

// Half floats are kept as raw 16-bit patterns. The target needs room for source.size() of them.
void toHalf(std::span<const float> source, std::uint16_t* target) {
    for (std::size_t index = 0; index < source.size(); ++index) {
        target[index] = ml::float16Bits(source[index]);
    }
}

void toSingle(std::span<const std::uint16_t> source, float* target) {
    for (std::size_t index = 0; index < source.size(); ++index) {
        target[index] = ml::float16Value(source[index]);
    }
}

// Elements of other types, one by one through their numeric value.
void genericCopy(const MLMultiArray& source, MLMultiArray& target, std::int64_t count) {
    for (std::int64_t index = 0; index < count; ++index) {
        // Values pass through float, so a large integer can be rounded: 16777217 becomes 16777216.
        target.setValue(index, static_cast<float>(source.value(index)));
    }
}

// `shape` may differ from the source's as long as the element counts agree, so {1, 256} can become
// {256}. Callers ask for float16 or float32, and the byte width below depends on that.
MLMultiArray convert(const Shape& shape, const MLMultiArray& source, MLMultiArrayDataType type) {
    MLMultiArray target = empty(shape, type, source.count());
    const std::int64_t count = source.count();
    const auto size = static_cast<std::size_t>(count);
    // Layout is tested first because the fast branches below treat the source memory as one
    // unbroken run; a strided view would give them the wrong elements.
    if (!isDense(source)) {
        genericCopy(source, target, count);
    } else if (source.dataType() == type) {
        // The count is in bytes: 12 elements take 24 as float16 and 48 as float32.
        copyBytes(source.dataPointer(), size * (type == MLMultiArrayDataType::float16 ? 2 : 4),
                  target.dataPointer());
    } else if (source.dataType() == MLMultiArrayDataType::float32 &&
               type == MLMultiArrayDataType::float16) {
        toHalf({elements<const float>(source), size}, elements<std::uint16_t>(target));
    } else if (source.dataType() == MLMultiArrayDataType::float16 &&
               type == MLMultiArrayDataType::float32) {
        toSingle({elements<const std::uint16_t>(source), size}, elements<float>(target));
    } else {
        // Reached for packed sources of another type, such as int32.
        genericCopy(source, target, count);
    }
    return target;
}

} // namespace

MLMultiArray int32Array(const Shape& shape, std::span<const std::int32_t> values) {
    MLMultiArray array =
        empty(shape, MLMultiArrayDataType::int32, static_cast<std::int64_t>(values.size()));
    // empty() has matched the number of values to the shape, so the bytes of the span fill the
    // array exactly.
    copyBytes(values.data(), values.size_bytes(), array.dataPointer());
    return array;
}

MLMultiArray float16Array(const Shape& shape, std::span<const float> values) {
    MLMultiArray array =
        empty(shape, MLMultiArrayDataType::float16, static_cast<std::int64_t>(values.size()));
    toHalf(values, elements<std::uint16_t>(array));
    return array;
}

MLMultiArray float32Array(const Shape& shape, std::span<const float> values) {
    MLMultiArray array =
        empty(shape, MLMultiArrayDataType::float32, static_cast<std::int64_t>(values.size()));
    copyBytes(values.data(), values.size_bytes(), array.dataPointer());
    return array;
}

MLMultiArray float16Array(const Shape& shape, const MLMultiArray& source) {
    return convert(shape, source, MLMultiArrayDataType::float16);
}

MLMultiArray float32Array(const Shape& shape, const MLMultiArray& source) {
    return convert(shape, source, MLMultiArrayDataType::float32);
}

// Returns the elements as an independent flat vector; the shape is lost, so a caller that needs it
// must take it from the array.
std::vector<float> readFloats(const MLMultiArray& array) {
    const auto size = static_cast<std::size_t>(array.count());
    std::vector<float> values(size);
    const bool dense = isDense(array);
    if (dense && array.dataType() == MLMultiArrayDataType::float32) {
        copyBytes(array.dataPointer(), size * sizeof(float), values.data());
    } else if (dense && array.dataType() == MLMultiArrayDataType::float16) {
        toSingle({elements<const std::uint16_t>(array), size}, values.data());
    } else {
        // Handles strided views and types other than the two floats, at the cost of one lookup per
        // element.
        for (std::size_t index = 0; index < size; ++index) {
            values[index] = static_cast<float>(array.value(static_cast<std::int64_t>(index)));
        }
    }
    return values;
}

} // namespace kestrune::KokoroAneArrays
