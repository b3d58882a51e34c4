#include "Kestrune/ML/Memory/MultiArrayCopy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace kestrune::ml {
namespace {

using testing::ElementsAre;
using Shape = std::vector<std::int64_t>;

// Two rows of three floats, each row padded to four; the padding holds -1.
struct PaddedRows {
    std::shared_ptr<std::array<float, 8>> storage = std::make_shared<std::array<float, 8>>(
        std::array<float, 8>{-1, -1, -1, -1, -1, -1, -1, -1});
    Shape shape;
    Shape strides;

    // Rows [2, 3] behind `extraRank` leading extents of 1, each with stride 8.
    explicit PaddedRows(std::size_t extraRank) {
        shape.assign(extraRank, 1);
        strides.assign(extraRank, 8);
        shape.insert(shape.end(), {2, 3});
        strides.insert(strides.end(), {4, 1});
    }

    MLMultiArray array() const {
        std::shared_ptr<std::byte> memory(storage, reinterpret_cast<std::byte*>(storage->data()));
        return MLMultiArray(std::move(memory), sizeof(float) * storage->size(), shape,
                            MLMultiArrayDataType::float32, strides);
    }

    TensorTarget target() const {
        return {TensorElementType::float32, shape, strides, storage->data()};
    }
};

TEST(MultiArrayCopy, ContiguousValuesLandInPaddedRowsOfAnyRank) {
    const std::vector<float> values{1, 2, 3, 4, 5, 6};
    // Rank 2, and rank 12, beyond what a walk keeps its index for on the stack.
    for (const std::size_t extraRank : {0u, 10u}) {
        SCOPED_TRACE(extraRank);
        const PaddedRows viaArray(extraRank);
        MLMultiArray array = viaArray.array();
        copyContiguousInto(array, 0, values.data(), 6);
        EXPECT_THAT(*viaArray.storage, ElementsAre(1, 2, 3, -1, 4, 5, 6, -1));

        const PaddedRows viaTarget(extraRank);
        copyContiguousInto(viaTarget.target(), values.data(), 6);
        EXPECT_THAT(*viaTarget.storage, ElementsAre(1, 2, 3, -1, 4, 5, 6, -1));

        // A range that starts inside a row.
        const PaddedRows partly(extraRank);
        MLMultiArray partial = partly.array();
        copyContiguousInto(partial, 2, values.data(), 3);
        EXPECT_THAT(*partly.storage, ElementsAre(-1, -1, 1, -1, 2, 3, -1, -1));
    }
}

} // namespace
} // namespace kestrune::ml
