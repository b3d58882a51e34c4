/*
 * Checks a cache that lends out zeroed arrays, grouped by shape and element type, and takes them
 * back for reuse. Prewarming fills a key ahead of time, borrowing takes from its list or makes a
 * new array, and returning adds to the list until the key's share of the budget is reached. The
 * count query separates a key that is unknown from one whose list is empty, and many checks rely
 * on that. Pointers show whether memory was reused.
 */
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/Memory/MLArrayCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace kestrune::ml {
namespace {
namespace mLArrayCacheTests {

using Shape = std::vector<std::int64_t>;
using Pairs = std::vector<std::pair<Shape, MLMultiArrayDataType>>;
constexpr auto float32 = MLMultiArrayDataType::float32;

std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

TEST(MLArrayCache, AnEmptyCacheHandsOutNewZeroedAlignedArrays) {
    MLArrayCache cache;
    const MLMultiArray array = cache.getArray({2, 20}, float32);

    EXPECT_EQ(array.shape(), (Shape{2, 20}));
    EXPECT_EQ(array.strides(), (Shape{32, 1}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % 64, 0u);
    EXPECT_THAT(elements(array), testing::Each(0.0));
    // A miss creates the array without registering a key, so the count is absent rather than 0.
    EXPECT_EQ(cache.cachedCount({2, 20}, float32), std::nullopt);
}

TEST(MLArrayCache, PrewarmServesFiveAndTheSixthIsNew) {
    MLArrayCache cache;
    cache.prewarm({{{1, 240000}, float32}});
    ASSERT_EQ(cache.cachedCount({1, 240000}, float32), 5u);

    // The served arrays stay alive, so the allocator cannot hand their memory
    // to the sixth.
    std::vector<MLMultiArray> arrays;
    std::set<const std::byte*> served;
    for (int i = 0; i < 5; ++i) {
        arrays.push_back(cache.getArray({1, 240000}, float32));
        served.insert(arrays.back().dataPointer());
    }
    // Five distinct addresses mean that no array was lent out twice.
    EXPECT_EQ(served.size(), 5u);
    EXPECT_EQ(cache.cachedCount({1, 240000}, float32), 0u) << "the key stays, with an empty list";

    const MLMultiArray sixth = cache.getArray({1, 240000}, float32);
    EXPECT_FALSE(served.contains(sixth.dataPointer()));
}

TEST(MLArrayCache, ReturnedArraysComeBackZeroedLastInFirstOut) {
    MLArrayCache cache;
    for (const MLMultiArrayDataType type :
         {MLMultiArrayDataType::float32, MLMultiArrayDataType::float16, MLMultiArrayDataType::int32,
          MLMultiArrayDataType::float64}) {
        SCOPED_TRACE(toRawValue(type));
        MLMultiArray first = cache.getArray({3, 5}, type);
        MLMultiArray second = cache.getArray({3, 5}, type);
        for (std::int64_t i = 0; i < first.count(); ++i) {
            first.setValue(i, 3);
            second.setValue(i, 4);
        }
        // The address is noted before the move, since the moved-from array should not be asked for
        // it.
        const std::byte* secondMemory = second.dataPointer();
        cache.returnArray(std::move(first));
        cache.returnArray(std::move(second));

        // The second array was returned last and comes back first. Its elements were all 4, so the
        // zeros prove that it was cleared.
        const MLMultiArray reused = cache.getArray({3, 5}, type);
        EXPECT_EQ(reused.dataPointer(), secondMemory);
        EXPECT_THAT(elements(reused), testing::Each(0.0));
    }
}

TEST(MLArrayCache, KeysShareTheBudget) {
    struct Case {
        const char* description;
        std::size_t keys;
        std::size_t keptPerKey;
    };
    const Case cases[] = {
        {"one key keeps 100", 1, 100},
        {"three keys keep 33 each", 3, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MLArrayCache cache;
        // Every key is in the cache before the budget is counted.
        for (std::size_t k = 0; k < c.keys; ++k) {
            cache.returnArray(MLMultiArray({static_cast<std::int64_t>(k + 1)}, float32));
        }
        for (std::size_t k = 0; k < c.keys; ++k) {
            // 120 exceeds the largest share, so the surplus arrays must be dropped.
            for (int i = 0; i < 120; ++i) {
                cache.returnArray(MLMultiArray({static_cast<std::int64_t>(k + 1)}, float32));
            }
            EXPECT_EQ(cache.cachedCount({static_cast<std::int64_t>(k + 1)}, float32), c.keptPerKey);
        }
    }
}

TEST(MLArrayCache, PrewarmSplitsTheBudgetOverThePairs) {
    struct Case {
        std::size_t pairs;
        std::size_t perPair;
    };
    // Each pair gets at most 5 arrays and at most 100 divided by the number of pairs: 30 pairs get
    // 3. With 101 pairs the share is 0, yet the count must be 0 and not absent, so the keys exist
    // with empty lists.
    const Case cases[] = {{1, 5}, {2, 5}, {20, 5}, {30, 3}, {101, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        MLArrayCache cache;
        Pairs pairs;
        for (std::size_t p = 0; p < c.pairs; ++p) {
            pairs.push_back({{1, static_cast<std::int64_t>(p + 1)}, float32});
        }
        cache.prewarm(pairs);
        for (const auto& [shape, type] : pairs) {
            EXPECT_EQ(cache.cachedCount(shape, type), c.perPair);
        }
    }
}

TEST(MLArrayCache, PrewarmSkipsPairsThatCannotBeMade) {
    MLArrayCache cache;
    cache.returnArray(MLMultiArray({4}, float32));
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;

    // The first pair fails to allocate, which must not stop the ones after it. The key {4} already
    // holds one array and ends at 5, not 6.
    cache.prewarm({{{huge, huge}, float32}, {{4}, float32}, {{8}, MLMultiArrayDataType::int32}});

    EXPECT_EQ(cache.cachedCount({huge, huge}, float32), std::nullopt);
    EXPECT_EQ(cache.cachedCount({4}, float32), 5u);
    EXPECT_EQ(cache.cachedCount({8}, MLMultiArrayDataType::int32), 5u);
    // The failure that prewarming passes over does reach a caller who asks for the array directly.
    EXPECT_THROW(cache.getArray({huge, huge}, float32), ANEMemoryUtils::ANEMemoryError);
}

TEST(MLArrayCache, ClearDropsEveryKey) {
    MLArrayCache cache;
    cache.prewarm({{{4}, float32}, {{8}, float32}});
    cache.clear();

    // Absent counts show that the keys themselves are gone, not just their arrays.
    EXPECT_EQ(cache.cachedCount({4}, float32), std::nullopt);
    EXPECT_EQ(cache.cachedCount({8}, float32), std::nullopt);
}

TEST(MLArrayCache, ThreadsBorrowAndReturnWithoutLosingArrays) {
    MLArrayCache cache;
    cache.prewarm({{{1, 1024}, float32}});
    constexpr int threadCount = 4;
    {
        // Leaving this scope joins the threads, so each borrowed array is back before the count is
        // read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&cache] {
                for (int round = 0; round < 200; ++round) {
                    MLMultiArray array = cache.getArray({1, 1024}, float32);
                    // Leaves a nonzero element behind, which a later borrower would see if
                    // clearing were missed.
                    array.setValue(round % 1024, 1);
                    cache.returnArray(std::move(array));
                }
            });
        }
    }
    const std::optional<std::size_t> kept = cache.cachedCount({1, 1024}, float32);
    ASSERT_TRUE(kept.has_value());
    // Fewer than 5 would mean a lost array. Each thread holds one array at a time, so at most one
    // extra per thread is allowed for.
    EXPECT_GE(*kept, 5u);
    EXPECT_LE(*kept, 5u + threadCount);
    // Borrowing as many arrays as are kept empties the list, so each of them is checked for
    // leftovers.
    for (std::size_t i = 0; i < *kept; ++i) {
        EXPECT_THAT(elements(cache.getArray({1, 1024}, float32)), testing::Each(0.0));
    }
}

TEST(MLArrayCache, TheSharedCacheIsOneInstance) {
    // Equal addresses show that both calls return a reference to the same object.
    EXPECT_EQ(&sharedMLArrayCache(), &sharedMLArrayCache());
    EXPECT_EQ(sharedMLArrayCache().maxCacheSize(), 100u);
}

} // namespace mLArrayCacheTests
} // namespace
} // namespace kestrune::ml
