#include "Kestrune/ML/MLMultiArray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrune::ml {
namespace {

using Shape = std::vector<std::int64_t>;
using testing::ElementsAre;

std::shared_ptr<std::byte> bytesOf(const std::shared_ptr<std::vector<float>>& memory) {
    return {memory, reinterpret_cast<std::byte*>(memory->data())};
}

TEST(MLMultiArray, NewArraysArePackedAlignedAndZero) {
    struct Case {
        Shape shape;
        MLMultiArrayDataType type;
        Shape strides;
        std::int64_t count;
    };
    const Case cases[] = {
        {{2, 3, 4}, MLMultiArrayDataType::float32, {12, 4, 1}, 24},
        {{5}, MLMultiArrayDataType::float16, {1}, 5},
        {{}, MLMultiArrayDataType::int32, {}, 1},
        {{3, 0}, MLMultiArrayDataType::float64, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.shape));
        const MLMultiArray array(c.shape, c.type);
        EXPECT_EQ(array.strides(), c.strides);
        EXPECT_EQ(array.count(), c.count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % MLMultiArray::alignment,
                  0u);
        for (std::int64_t i = 0; i < array.count(); ++i) {
            EXPECT_EQ(array.value(i), 0);
        }
    }
    EXPECT_THROW(MLMultiArray({2, -1}, MLMultiArrayDataType::float32), std::invalid_argument);
}

TEST(MLMultiArray, CopiesShareTheirElements) {
    MLMultiArray array({2, 2}, MLMultiArrayDataType::float32);
    MLMultiArray copy = array;
    copy.setValue(3, 9);

    EXPECT_EQ(array.value(3), 9);
    EXPECT_EQ(copy.dataPointer(), array.dataPointer());
}

TEST(MLMultiArray, ElementsAreFoundThroughTheStrides) {
    // A 2 x 3 array whose rows start 4 elements apart, and its transpose.
    const auto memory =
        std::make_shared<std::vector<float>>(std::vector<float>{0, 1, 2, -1, 3, 4, 5, -1});
    MLMultiArray rows(bytesOf(memory), 32, {2, 3}, MLMultiArrayDataType::float32, {4, 1});
    const MLMultiArray columns(bytesOf(memory), 32, {3, 2}, MLMultiArrayDataType::float32, {1, 4});

    std::vector<double> rowValues;
    std::vector<double> columnValues;
    for (std::int64_t i = 0; i < 6; ++i) {
        rowValues.push_back(rows.value(i));
        columnValues.push_back(columns.value(i));
    }
    EXPECT_THAT(rowValues, ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_THAT(columnValues, ElementsAre(0, 3, 1, 4, 2, 5));

    rows.setValue(5, 50);
    EXPECT_EQ((*memory)[6], 50);
    EXPECT_THROW(rows.value(6), std::out_of_range);
    EXPECT_THROW(rows.setValue(-1, 0), std::out_of_range);
}

TEST(MLMultiArray, ValuesAreStoredAsTheElementTypeHoldsThem) {
    struct Case {
        MLMultiArrayDataType type;
        double stored;
        double read;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {MLMultiArrayDataType::int32, 7.9, 7},
        {MLMultiArrayDataType::int32, -7.9, -7},
        {MLMultiArrayDataType::int32, 1e12, std::numeric_limits<std::int32_t>::max()},
        {MLMultiArrayDataType::int32, nan, 0},
        {MLMultiArrayDataType::float16, 0.1, 0.0999755859375},
        {MLMultiArrayDataType::float32, 0.1, static_cast<double>(0.1f)},
        {MLMultiArrayDataType::float64, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toRawValue(c.type)) + " " + std::to_string(c.stored));
        MLMultiArray array({1}, c.type);
        array.setValue(0, c.stored);
        EXPECT_EQ(array.value(0), c.read);
    }
}

TEST(MLMultiArray, MemoryTooSmallForTheLayoutIsRefused) {
    const auto memory = std::make_shared<std::vector<float>>(8);
    struct Case {
        const char* description;
        std::size_t bytes;
        Shape shape;
        Shape strides;
    };
    const Case cases[] = {
        {"one element too many", 32, {9}, {1}},
        {"a stride reaching past the end", 32, {2, 2}, {8, 1}},
        {"a stride per extent missing", 32, {2, 2}, {2}},
        {"a negative stride", 32, {2}, {-1}},
        {"a negative extent", 32, {-2}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_THROW(MLMultiArray(bytesOf(memory), c.bytes, c.shape, MLMultiArrayDataType::float32,
                                  c.strides),
                     std::invalid_argument);
    }
    EXPECT_NO_THROW(
        MLMultiArray(bytesOf(memory), 32, {2, 2}, MLMultiArrayDataType::float32, {4, 1}));
}

TEST(MLMultiArray, ResetFillsEveryRowAndLeavesThePaddingAlone) {
    const auto memory = std::make_shared<std::vector<float>>(40, -1.0f);
    MLMultiArray rows(bytesOf(memory), 160, {2, 5}, MLMultiArrayDataType::float32, {16, 1});

    rows.reset(2.5);

    std::vector<float> expected(40, -1.0f);
    std::fill_n(expected.begin(), 5, 2.5f);
    std::fill_n(expected.begin() + 16, 5, 2.5f);
    EXPECT_EQ(*memory, expected);
}

TEST(MLMultiArray, ResetWritesFloat32AndInt32Only) {
    struct Case {
        MLMultiArrayDataType type;
        double expected;
    };
    const Case cases[] = {
        {MLMultiArrayDataType::float32, 7.5},
        {MLMultiArrayDataType::int32, 7},
        {MLMultiArrayDataType::float16, 1},
        {MLMultiArrayDataType::float64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRawValue(c.type));
        MLMultiArray array({2, 3}, c.type);
        for (std::int64_t i = 0; i < array.count(); ++i) {
            array.setValue(i, 1);
        }
        array.reset(7.5);
        for (std::int64_t i = 0; i < array.count(); ++i) {
            EXPECT_EQ(array.value(i), c.expected);
        }
    }
}

TEST(MLMultiArray, PrefetchReadsWithoutChangingAnything) {
    MLMultiArray array({3}, MLMultiArrayDataType::float32);
    array.setValue(2, 4);
    array.prefetchToNeuralEngine();
    MLMultiArray({0}, MLMultiArrayDataType::float32).prefetchToNeuralEngine();

    EXPECT_EQ(array.value(2), 4);
}

} // namespace
} // namespace kestrune::ml
