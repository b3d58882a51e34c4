#include "VelmoraCore/Support/Process/HeapTuning.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <thread>
#include <vector>

namespace velmora {
namespace heapTuningTests {

TEST(HeapTuningTest, FreedSmallBlocksNoLongerWaitInFastBins) {
    HeapTuning::applyAtStart();
    // More blocks of one size than the per-thread cache keeps, so the rest
    // would go to a fast bin.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int index = 0; index < 64; ++index) {
        blocks.push_back(std::make_unique<char[]>(48));
    }
    blocks.clear();
    const struct mallinfo2 info = mallinfo2();
    EXPECT_EQ(info.smblks, 0U);
    EXPECT_EQ(info.fsmblks, 0U);
}

// The C library's own limit for fast-bin blocks on a 64-bit system.
constexpr int defaultFastBinLimit = 128;

TEST(HeapTuningTest, BlocksAnotherThreadFreedBeforehandAreMergedBackToo) {
    // Fast bins on, as at the program's start: a thread frees more small
    // blocks than its cache keeps, into its own arena's fast bins.
    mallopt(M_MXFAST, defaultFastBinLimit);
    std::thread([] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int index = 0; index < 64; ++index) {
            blocks.push_back(std::make_unique<char[]>(48));
        }
    }).join();
    ASSERT_GT(mallinfo2().smblks, 0U);

    HeapTuning::applyAtStart();
    const struct mallinfo2 info = mallinfo2();
    EXPECT_EQ(info.smblks, 0U);
    EXPECT_EQ(info.fsmblks, 0U);
}

} // namespace heapTuningTests
} // namespace velmora
