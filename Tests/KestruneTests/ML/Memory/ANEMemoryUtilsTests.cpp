/*
 * Checks the memory layout that the ML arrays use: how strides are padded, how many bytes are
 * allocated, and how views, copies and half conversion follow that layout. The helpers write and
 * read elements by linear index, so one ramp of numbers can be compared across arrays whose memory
 * is arranged differently. Where padding itself matters, tests look at the raw memory instead.
 * Refusals are mostly told apart by error case, although a negative extent raises a standard
 * exception and a mismatched copy does nothing.
 */
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kestrune::ml {
namespace {
namespace aNEMemoryUtilsTests {

using ANEMemoryUtils::ANEMemoryError;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The array's elements in linear index order, read through its strides.
std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

// Gives consecutive numbers: ramp(3) is 1, 2, 3 and ramp(3, 0) is 0, 1, 2. Distinct values reveal
// an element that ends up in the wrong place.
std::vector<double> ramp(std::int64_t count, double start = 1) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < count; ++i) {
        values.push_back(start + static_cast<double>(i));
    }
    return values;
}

// Writes by linear index through the array's strides. There must be no more values than the array
// has elements.
void fill(MLMultiArray& array, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.setValue(static_cast<std::int64_t>(i), values[i]);
    }
}

// Compares the whole error with one built from the expected case. Exceptions of other types pass
// through and fail the test.
template <typename Call>
void expectMemoryError(ANEMemoryError::Case expected, Call call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const ANEMemoryError& error) {
        EXPECT_EQ(error, ANEMemoryError(expected));
    }
}

TEST(ANEMemoryUtils, StridesPadTheInnermostRowsToSixteenElements) {
    struct Case {
        std::vector<std::int64_t> shape;
        std::vector<std::int64_t> strides;
    };
    // With two or more dimensions the innermost extent is rounded up to a multiple of 16, and
    // outer strides multiply up from there: for {2, 3, 20}, 20 becomes 32 and 3 * 32 is 96. A
    // single dimension has no rows to space out, so its stride stays 1, and a scalar has no
    // strides.
    const Case cases[] = {
        {{2, 3, 20}, {96, 32, 1}},
        {{4, 32}, {32, 1}},
        {{7}, {1}},
        {{5, 16}, {16, 1}},
        {{}, {}},
        {{2, 17}, {32, 1}},
        {{3, 1}, {16, 1}},
        {{1, 240000}, {240000, 1}},
        {{2, 1, 640}, {640, 640, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ANEMemoryUtils::calculateOptimalStrides(c.shape), c.strides)
            << testing::PrintToString(c.shape);
    }
}

TEST(ANEMemoryUtils, ElementSizes) {
    EXPECT_EQ(ANEMemoryUtils::getElementSize(MLMultiArrayDataType::float16), 2);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(MLMultiArrayDataType::float32), 4);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(MLMultiArrayDataType::int32), 4);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(MLMultiArrayDataType::float64), 8);
}

TEST(ANEMemoryUtils, AlignedArraysTakeWholeCacheLinesOfPaddedRows) {
    struct Case {
        std::vector<std::int64_t> shape;
        MLMultiArrayDataType type;
        std::size_t bytes;
    };
    // The size is the padded element count times the element size, rounded up to 64 bytes. {2, 20}
    // takes 2 * 32 * 4 = 256 bytes, and 17 floats take 68 bytes, which become 128. A scalar and an
    // array without elements still take one full line of 64.
    const Case cases[] = {
        {{1}, MLMultiArrayDataType::float32, 64},
        {{2, 20}, MLMultiArrayDataType::float32, 256},
        {{}, MLMultiArrayDataType::float32, 64},
        {{0, 5}, MLMultiArrayDataType::float32, 64},
        {{17}, MLMultiArrayDataType::float32, 128},
        {{2, 3, 20}, MLMultiArrayDataType::float16, 384},
        {{3, 5}, MLMultiArrayDataType::float64, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.shape));
        const MLMultiArray array = ANEMemoryUtils::createAlignedArray(c.shape, c.type, true);
        EXPECT_EQ(array.byteCount(), c.bytes);
        EXPECT_EQ(array.shape(), c.shape);
        EXPECT_EQ(array.strides(), ANEMemoryUtils::calculateOptimalStrides(c.shape));
        EXPECT_EQ(array.dataType(), c.type);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % 64, 0u);
        // The raw bytes are compared so that the padding is shown to be zero as well.
        const std::vector<std::byte> zeros(c.bytes, std::byte{0});
        EXPECT_EQ(std::memcmp(array.dataPointer(), zeros.data(), c.bytes), 0);
    }
}

TEST(ANEMemoryUtils, ArraysThatCannotExistAreRefused) {
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
    expectMemoryError(ANEMemoryError::Case::allocationFailed, [&] {
        ANEMemoryUtils::createAlignedArray({huge, huge}, MLMultiArrayDataType::float32, true);
    });
    // The element count, 2^63 - 2, still fits in 64 bits, but the byte count at 4 bytes each does
    // not. Checking the count alone would let this shape through.
    expectMemoryError(ANEMemoryError::Case::allocationFailed, [&] {
        ANEMemoryUtils::createAlignedArray({2, huge}, MLMultiArrayDataType::float32, false);
    });
    // A negative extent is a bad argument rather than a failed allocation, hence the different
    // exception type.
    EXPECT_THROW(ANEMemoryUtils::createAlignedArray({2, -3}, MLMultiArrayDataType::float32, true),
                 std::invalid_argument);
}

TEST(ANEMemoryUtils, ViewsShareTheSourcesMemory) {
    MLMultiArray source =
        ANEMemoryUtils::createAlignedArray({4, 16}, MLMultiArrayDataType::float32, true);
    fill(source, ramp(64, 0));

    // Rows of 16 need no padding, so linear index and memory position agree in this source. The
    // view starts at element 16 and its last element, index 31, is source element 47.
    MLMultiArray view = ANEMemoryUtils::createZeroCopyView(source, 16, {2, 16});
    EXPECT_EQ(view.dataPointer(), source.dataPointer() + 16 * sizeof(float));
    EXPECT_EQ(view.dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(view.value(0), 16);
    EXPECT_EQ(view.value(31), 47);

    view.setValue(1, -1);
    EXPECT_EQ(source.value(17), -1);

    // Given strides replace the default ones: a step of 16 visits the first element of each row.
    const MLMultiArray column = ANEMemoryUtils::createZeroCopyView(source, 0, {4}, {{16}});
    EXPECT_THAT(elements(column), ElementsAre(0, 16, 32, 48));
}

TEST(ANEMemoryUtils, AViewKeepsItsMemoryAfterTheSourceIsGone) {
    // Held in an optional so that the source can be destroyed while the view lives on.
    std::optional<MLMultiArray> source =
        ANEMemoryUtils::createAlignedArray({2, 16}, MLMultiArrayDataType::float32, true);
    source->setValue(20, 5);
    const MLMultiArray view = ANEMemoryUtils::createZeroCopyView(*source, 16, {16});
    source.reset();

    // View element 4 is source element 16 + 4 = 20, and the view must own a share of the memory
    // for this read to be valid.
    EXPECT_EQ(view.value(4), 5);
}

TEST(ANEMemoryUtils, ViewsBeyondTheSourceAreRefused) {
    const MLMultiArray source =
        ANEMemoryUtils::createAlignedArray({2, 20}, MLMultiArrayDataType::float32, true);
    struct Case {
        const char* description;
        std::int64_t offset;
        std::vector<std::int64_t> shape;
        std::optional<std::vector<std::int64_t>> strides;
        bool fits;
    };
    // The rows of 20 are padded to 32, so the source spans 64 elements and offsets count the
    // padding too. Offset 32 plus 32 elements ends exactly at 64, while offset 33 ends at 65.
    // Strides {1, 16} would put the last of 20 elements at 19 * 16 = 304. An empty view touches no
    // memory, so it may start at the very end.
    const Case cases[] = {
        {"the whole source", 0, {2, 20}, std::nullopt, true},
        {"the second padded row", 32, {32}, std::nullopt, true},
        {"one element past the extent", 33, {32}, std::nullopt, false},
        {"a negative offset", -1, {4}, std::nullopt, false},
        {"a larger shape", 0, {3, 20}, std::nullopt, false},
        {"inner strides reaching past the memory", 0, {1, 20}, {{1, 16}}, false},
        {"strides of another rank", 0, {4}, {{1, 1}}, false},
        {"an empty view at the end", 64, {0}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        if (c.fits) {
            EXPECT_NO_THROW(
                ANEMemoryUtils::createZeroCopyView(source, c.offset, c.shape, c.strides));
        } else {
            expectMemoryError(ANEMemoryError::Case::invalidShape, [&] {
                ANEMemoryUtils::createZeroCopyView(source, c.offset, c.shape, c.strides);
            });
        }
    }
}

TEST(ANEMemoryUtils, StrideAwareCopyPlacesEachRowByItsOwnLayout) {
    struct Case {
        const char* description;
        std::vector<std::int64_t> shape;
        std::vector<std::int64_t> sourceStrides;
        std::vector<std::int64_t> destinationStrides;
    };
    const Case cases[] = {
        {"padded into packed rows", {2, 20}, {32, 1}, {20, 1}},
        {"packed into padded rows", {2, 20}, {20, 1}, {32, 1}},
        {"equal padded layouts", {2, 20}, {32, 1}, {32, 1}},
        {"three dimensions", {2, 3, 5}, {48, 16, 1}, {15, 5, 1}},
        {"one row", {7}, {1}, {1}},
        {"a transposed destination", {3, 2}, {2, 1}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The two fill values differ so that copied source padding, -7, can be told from
        // destination memory that was never written, -9.
        const auto sourceMemory = std::make_shared<std::vector<float>>(256, -7.0f);
        const auto destinationMemory = std::make_shared<std::vector<float>>(256, -9.0f);
        const auto bytes = [](const std::shared_ptr<std::vector<float>>& memory) {
            // The returned pointer shares ownership of the vector but points at its bytes, so the
            // array keeps the vector alive.
            return std::shared_ptr<std::byte>(memory, reinterpret_cast<std::byte*>(memory->data()));
        };
        MLMultiArray source(bytes(sourceMemory), 1024, c.shape, MLMultiArrayDataType::float32,
                            c.sourceStrides);
        MLMultiArray destination(bytes(destinationMemory), 1024, c.shape,
                                 MLMultiArrayDataType::float32, c.destinationStrides);
        fill(source, ramp(source.count()));

        ANEMemoryUtils::strideAwareCopy(source, destination);

        EXPECT_THAT(elements(destination), ElementsAreArray(ramp(source.count())));
        // Floats 20 to 31 are the padding after the first row of a destination with stride 32.
        // Equal layouts are left out, so this check makes no promise about their padding.
        if (c.sourceStrides != c.destinationStrides &&
            c.destinationStrides == std::vector<std::int64_t>{32, 1}) {
            // The padding between the rows is left alone.
            EXPECT_THAT(std::vector<float>(destinationMemory->begin() + 20,
                                           destinationMemory->begin() + 32),
                        testing::Each(-9.0f));
        }
    }
}

TEST(ANEMemoryUtils, StrideAwareCopyLeavesMismatchedArraysAlone) {
    const MLMultiArray source = MLMultiArray({2, 3}, MLMultiArrayDataType::float32);
    // Six elements, like the source: an equal count is not enough, the shapes themselves must
    // match.
    MLMultiArray otherShape = MLMultiArray({3, 2}, MLMultiArrayDataType::float32);
    MLMultiArray otherType = MLMultiArray({2, 3}, MLMultiArrayDataType::int32);
    otherShape.reset(5);
    otherType.reset(5);

    // A mismatch is skipped without an exception, so a caller has to compare shape and type
    // beforehand if it needs to know.
    ANEMemoryUtils::strideAwareCopy(source, otherShape);
    ANEMemoryUtils::strideAwareCopy(source, otherType);

    EXPECT_THAT(elements(otherShape), testing::Each(5.0));
    EXPECT_THAT(elements(otherType), testing::Each(5.0));
}

TEST(ANEMemoryUtils, ConvertsToFloat16RoundingToNearestEven) {
    MLMultiArray source({8}, MLMultiArrayDataType::float32);
    const std::vector<double> values{
        1.0,
        2049.0,           // halfway between 2048 and 2050: to even 2048
        2051.0,           // halfway between 2050 and 2052: to even 2052
        1.0 + 1.0 / 4096, // below halfway: down to 1
        -0.5,
        70000.0,                 // beyond the half range: infinity
        5.9604644775390625e-08,  // the smallest subnormal half
        2.98023223876953125e-08, // halfway to it: to even 0
    };
    fill(source, values);

    const MLMultiArray converted = ANEMemoryUtils::convertToFloat16(source);

    EXPECT_EQ(converted.dataType(), MLMultiArrayDataType::float16);
    EXPECT_EQ(converted.shape(), source.shape());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(converted.dataPointer()) % 64, 0u);
    // Halves above 2048 are 2 apart and the largest finite one is 65504, which explains the
    // rounded and infinite results. Widening a half to double is exact, so plain equality works.
    EXPECT_THAT(elements(converted),
                ElementsAre(1.0, 2048.0, 2052.0, 1.0, -0.5, std::numeric_limits<double>::infinity(),
                            5.9604644775390625e-08, 0.0));
}

TEST(ANEMemoryUtils, ConvertsPaddedRowsRowByRow) {
    MLMultiArray source =
        ANEMemoryUtils::createAlignedArray({3, 5}, MLMultiArrayDataType::float32, true);
    fill(source, ramp(15));

    // Rows start at floats 0, 16 and 32. Converting the first 15 floats in one run would take the
    // values 1 to 5 and then zeros from the padding.
    const MLMultiArray converted = ANEMemoryUtils::convertToFloat16(source);

    EXPECT_EQ(converted.strides(), (std::vector<std::int64_t>{16, 1}));
    EXPECT_THAT(elements(converted), ElementsAreArray(ramp(15)));
}

TEST(ANEMemoryUtils, ConvertsOnlyFloat32Arrays) {
    // A float16 source is refused as well, so callers must not convert an array twice.
    for (const MLMultiArrayDataType type :
         {MLMultiArrayDataType::int32, MLMultiArrayDataType::float16,
          MLMultiArrayDataType::float64}) {
        SCOPED_TRACE(toRawValue(type));
        expectMemoryError(ANEMemoryError::Case::unsupportedDataType,
                          [&] { ANEMemoryUtils::convertToFloat16(MLMultiArray({4}, type)); });
    }
}

} // namespace aNEMemoryUtilsTests
} // namespace
} // namespace kestrune::ml
