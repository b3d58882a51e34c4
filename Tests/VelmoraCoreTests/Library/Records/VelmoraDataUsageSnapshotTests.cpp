/*
 * Checks that the data usage total is the sum of its four byte counts.
 */
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(VelmoraDataUsageSnapshotTests, TotalAddsTheFourCountsBeyondThirtyTwoBits) {
    const VelmoraDataUsageSnapshot snapshot{
        .historyStoreBytes = 3'000'000'000,
        .meetingsBytes = 2'500'000'000,
        .retainedRecordingsBytes = 7,
        .modelsBytes = 1'000'000'000'000,
    };
    // 3,000,000,000 + 2,500,000,000 already exceeds 32 bits, so the sum needs 64-bit arithmetic.
    EXPECT_EQ(snapshot.totalBytes(), 1'005'500'000'007);
    EXPECT_EQ(VelmoraDataUsageSnapshot{}.totalBytes(), 0);
}

} // namespace
} // namespace velmora
