#pragma once

// Moving elements into and between multi-arrays, each array laid out by its
// own strides.

#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/TorchBackend.h"
#include "StridedLayout.h"

#include <cstdint>
#include <cstring>

namespace kestrune::ml {

// Copies `count` elements, stored one after another at `source`, into the
// destination's elements with the linear indices [begin, begin + count). The
// source holds elements of the destination's type. The range must lie
// inside the destination.
void copyContiguousInto(MLMultiArray& destination, std::int64_t begin, const void* source,
                        std::int64_t count);

// The same for a model's output target, from its first element on: how a
// model that writes into caller arrays hands over values it holds.
void copyContiguousInto(const TensorTarget& destination, const void* source, std::int64_t count);

// Sets the elements with the linear indices [begin, end) to all-zero bits.
void zeroElements(MLMultiArray& array, std::int64_t begin, std::int64_t end);

// Copies every element of the source into the destination element with the
// same linear index; row by row when both arrays' rows are contiguous. The
// arrays have the same shape and element type.
void copyElements(const MLMultiArray& source, MLMultiArray& destination);

// Writes convert(source element) into the destination element with the same
// linear index, for every element. The arrays have the same shape; Source
// and Destination are their element types.
template <typename Source, typename Destination, typename Convert>
void transformElements(const MLMultiArray& source, MLMultiArray& destination, Convert convert) {
    const auto* from = reinterpret_cast<const Source*>(source.dataPointer());
    auto* to = reinterpret_cast<Destination*>(destination.dataPointer());
    const std::int64_t fromStride = source.strides().empty() ? 1 : source.strides().back();
    const std::int64_t toStride = destination.strides().empty() ? 1 : destination.strides().back();
    forEachInnermostRun(destination.shape(), destination.strides(), 0, destination.count(),
                        [&](std::int64_t linear, std::int64_t offset, std::int64_t length) {
                            const Source* run =
                                from + stridedOffset(source.shape(), source.strides(), linear);
                            Destination* target = to + offset;
                            for (std::int64_t i = 0; i < length; ++i) {
                                target[i * toStride] = convert(run[i * fromStride]);
                            }
                        });
}

} // namespace kestrune::ml
