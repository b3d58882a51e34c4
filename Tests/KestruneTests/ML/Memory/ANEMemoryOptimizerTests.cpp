/*
 * Checks a pool that keeps one aligned array per key, together with the copy and view helpers that
 * work on such arrays. A request that matches the pooled shape and type gets the same memory back
 * with its old contents, while a different shape or type replaces the entry. Data pointers tell
 * reuse from replacement, so tests hold on to older arrays to keep their memory from being handed
 * out again. The copy tests fill a destination with known values first, which shows exactly which
 * elements were written.
 */
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace kestrune::ml {
namespace {
namespace aNEMemoryOptimizerTests {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Reads by linear index, so padding between rows does not show up in the result.
std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

// Runs the call and expects a DiarizerError of the given case. An exception of another type is not
// caught here and fails the test by itself.
template <typename Call>
void expectDiarizerError(DiarizerError::Case expected, Call call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), expected);
    }
}

TEST(ANEMemoryOptimizer, PoolsOneArrayPerKeyShapeAndType) {
    ANEMemoryOptimizer optimizer;
    MLMultiArray first =
        optimizer.getPooledBuffer("vad_audio_input", {1, 20}, MLMultiArrayDataType::float32);
    first.setValue(3, 42);

    const MLMultiArray again =
        optimizer.getPooledBuffer("vad_audio_input", {1, 20}, MLMultiArrayDataType::float32);
    EXPECT_EQ(again.dataPointer(), first.dataPointer());
    EXPECT_EQ(again.value(3), 42) << "a pooled array is handed out as the last user left it";
    // The row of 20 elements is padded to 32, the next multiple of 16.
    EXPECT_EQ(again.strides(), (std::vector<std::int64_t>{32, 1}));

    struct Case {
        const char* description;
        std::string key;
        std::vector<std::int64_t> shape;
        MLMultiArrayDataType type;
    };
    // The second case keeps the shape of the first and changes the type alone, so each replacement
    // has a single cause.
    const Case replacements[] = {
        {"another shape", "vad_audio_input", {1, 21}, MLMultiArrayDataType::float32},
        {"another type", "vad_audio_input", {1, 21}, MLMultiArrayDataType::float16},
    };
    const std::byte* previous = first.dataPointer();
    for (const Case& c : replacements) {
        SCOPED_TRACE(c.description);
        const MLMultiArray replaced = optimizer.getPooledBuffer(c.key, c.shape, c.type);
        EXPECT_NE(replaced.dataPointer(), previous);
        EXPECT_THAT(elements(replaced), testing::Each(0.0));
        EXPECT_EQ(optimizer.getPooledBuffer(c.key, c.shape, c.type).dataPointer(),
                  replaced.dataPointer());
        previous = replaced.dataPointer();
    }
    // Going back to the first shape does not bring the first array back. The test still holds that
    // array, so its address cannot belong to a new one.
    const MLMultiArray original =
        optimizer.getPooledBuffer("vad_audio_input", {1, 20}, MLMultiArrayDataType::float32);
    EXPECT_NE(original.dataPointer(), first.dataPointer()) << "the first array left the pool";

    const MLMultiArray otherKey =
        optimizer.getPooledBuffer("vad_hidden_state", {1, 20}, MLMultiArrayDataType::float32);
    EXPECT_NE(otherKey.dataPointer(), original.dataPointer());
}

TEST(ANEMemoryOptimizer, InitializingAndClearingReplaceEntries) {
    ANEMemoryOptimizer optimizer;
    MLMultiArray pooled =
        optimizer.getPooledBuffer("state", {2, 16}, MLMultiArrayDataType::float32);
    pooled.setValue(0, 1);

    // Shape and type equal those of the pooled array, so a plain request would return it with the
    // 1 still in element 0. Initializing must put a new zeroed array in its place.
    optimizer.initializePooledBuffer("state", {2, 16}, MLMultiArrayDataType::float32);
    const MLMultiArray initialized =
        optimizer.getPooledBuffer("state", {2, 16}, MLMultiArrayDataType::float32);
    EXPECT_NE(initialized.dataPointer(), pooled.dataPointer());
    EXPECT_EQ(initialized.value(0), 0);

    optimizer.clearBufferPool();
    EXPECT_NE(
        optimizer.getPooledBuffer("state", {2, 16}, MLMultiArrayDataType::float32).dataPointer(),
        initialized.dataPointer());
}

TEST(ANEMemoryOptimizer, FailedAllocationsLeaveThePoolAsItWas) {
    ANEMemoryOptimizer optimizer;
    const MLMultiArray pooled =
        optimizer.getPooledBuffer("input", {4}, MLMultiArrayDataType::float32);
    // About 4.6e18, so the product of two such extents overflows 64 bits.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;

    expectDiarizerError(DiarizerError::Case::memoryAllocationFailed, [&] {
        optimizer.getPooledBuffer("input", {huge, huge}, MLMultiArrayDataType::float32);
    });
    expectDiarizerError(DiarizerError::Case::memoryAllocationFailed, [&] {
        optimizer.initializePooledBuffer("input", {huge, huge}, MLMultiArrayDataType::float32);
    });
    // A negative extent is reported here as a failed allocation, whereas
    // ANEMemoryUtils::createAlignedArray throws std::invalid_argument for it.
    expectDiarizerError(DiarizerError::Case::memoryAllocationFailed,
                        [&] { optimizer.createAlignedArray({-1}, MLMultiArrayDataType::float32); });
    // The same pointer proves that the failed requests for this key did not drop or replace its
    // entry.
    EXPECT_EQ(optimizer.getPooledBuffer("input", {4}, MLMultiArrayDataType::float32).dataPointer(),
              pooled.dataPointer());
    EXPECT_STREQ(DiarizerError(DiarizerError::Case::memoryAllocationFailed).what(),
                 "Failed to allocate CPU-aligned memory.");
}

TEST(ANEMemoryOptimizer, ThreadsAskingForOneKeyShareOneArray) {
    ANEMemoryOptimizer optimizer;
    constexpr int threadCount = 8;
    std::vector<const std::byte*> seen(threadCount);
    {
        // The threads join when this scope ends, so seen is complete before it is checked. Each
        // thread writes its own element, which needs no lock; t is captured by value because the
        // loop goes on changing it.
        std::vector<std::jthread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                seen[t] =
                    optimizer.getPooledBuffer("shared", {3, 40}, MLMultiArrayDataType::float32)
                        .dataPointer();
            });
        }
    }
    EXPECT_THAT(seen, testing::Each(seen.front()));
}

TEST(ANEMemoryOptimizer, OptimizedCopyWritesWhatFitsFromTheOffset) {
    const std::vector<float> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<float> three{1, 2, 3};
    struct Case {
        const char* description;
        std::vector<float> samples;
        std::int64_t offset;
        bool pad;
        std::vector<double> expected;
    };
    // With 8 elements and offset 2 there is room for 6, so ten samples are cut after the sixth.
    // Padding writes zeros from the last sample to the end. An offset at or outside the bounds
    // writes nothing, not even padding.
    const Case cases[] = {
        {"more samples than room", ten, 2, false, {-1, -1, 1, 2, 3, 4, 5, 6}},
        {"padding after the samples", three, 2, true, {-1, -1, 1, 2, 3, 0, 0, 0}},
        {"no padding", three, 2, false, {-1, -1, 1, 2, 3, -1, -1, -1}},
        {"offset at the end", three, 8, true, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"offset beyond the end", three, 9, true, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"negative offset", three, -1, true, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MLMultiArray destination({8}, MLMultiArrayDataType::float32);
        // The value -1 tells untouched elements from those that padding set to zero.
        destination.reset(-1);
        ANEMemoryOptimizer::optimizedCopy(c.samples, destination, c.offset, c.pad);
        EXPECT_THAT(elements(destination), ElementsAreArray(c.expected));
    }
}

TEST(ANEMemoryOptimizer, OptimizedCopyFillsPaddedRowsRowByRow) {
    ANEMemoryOptimizer optimizer;
    MLMultiArray destination = optimizer.createAlignedArray({3, 5}, MLMultiArrayDataType::float32);
    const std::vector<float> samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

    // The offset counts linear elements, not memory positions. Sample 5 lands on linear index 5,
    // the start of the second row, which is float 16 in memory. Index 0 keeps the zero it was
    // created with, and indices 12 to 14 are padded.
    ANEMemoryOptimizer::optimizedCopy(samples, destination, 1, true);

    EXPECT_THAT(elements(destination), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0));
    // Raw memory is read because value() steps over the padding. Floats 5 to 15 lie between the
    // first row's five values and the second row.
    const auto* memory = reinterpret_cast<const float*>(destination.dataPointer());
    EXPECT_THAT(std::vector<float>(memory + 5, memory + 16), testing::Each(0.0f))
        << "nothing lands in the padding of the first row";
}

TEST(ANEMemoryOptimizer, OptimizedCopyLeavesOtherElementTypesAlone) {
    MLMultiArray destination({4}, MLMultiArrayDataType::int32);
    destination.reset(7);
    const std::vector<float> samples{1, 2};

    // Padding is requested too, so an unsupported type must skip the zeros as well as the samples.
    ANEMemoryOptimizer::optimizedCopy(samples, destination, 0, true);

    EXPECT_THAT(elements(destination), ElementsAre(7, 7, 7, 7));
}

TEST(ANEMemoryOptimizer, ViewsOutsideTheSourceAreBoundsErrors) {
    ANEMemoryOptimizer optimizer;
    const MLMultiArray source =
        optimizer.createAlignedArray({2, 16}, MLMultiArrayDataType::float32);

    // The source has 32 elements, so a view of 16 may start at 16 at the latest: 16 floats are 64
    // bytes, while starting at 17 would need a 33rd element. The shape comes before the offset
    // here, the reverse of ANEMemoryUtils::createZeroCopyView.
    const MLMultiArray view = ANEMemoryOptimizer::createZeroCopyView(source, {16}, 16);
    EXPECT_EQ(view.dataPointer(), source.dataPointer() + 64);
    expectDiarizerError(DiarizerError::Case::invalidArrayBounds,
                        [&] { ANEMemoryOptimizer::createZeroCopyView(source, {16}, 17); });
    expectDiarizerError(DiarizerError::Case::invalidArrayBounds,
                        [&] { ANEMemoryOptimizer::createZeroCopyView(source, {4}, -4); });
}

} // namespace aNEMemoryOptimizerTests
} // namespace
} // namespace kestrune::ml
