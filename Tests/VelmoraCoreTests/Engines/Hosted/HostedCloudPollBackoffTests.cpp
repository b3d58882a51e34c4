/*
 * Checks the delays between status polls, both one step at a time and as the complete list for a
 * given timeout.
 */
#include "VelmoraCore/Engines/Hosted/HostedCloudPollBackoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace velmora {
namespace {

namespace Backoff = HostedCloudPollBackoff;

TEST(HostedCloudPollBackoffTest, DoublesFromOneSecondUpToFour) {
    EXPECT_EQ(Backoff::nextDelay(std::nullopt), 1.0);
    EXPECT_EQ(Backoff::nextDelay(1.0), 2.0);
    EXPECT_EQ(Backoff::nextDelay(2.0), 4.0);
    EXPECT_EQ(Backoff::nextDelay(4.0), 4.0);
    // Doubling 3 would give 6, which is capped at 4.
    EXPECT_EQ(Backoff::nextDelay(3.0), 4.0);
}

TEST(HostedCloudPollBackoffTest, TheScheduleCrossesTheTimeoutWithItsLastDelay) {
    EXPECT_TRUE(Backoff::schedule(0).empty());
    EXPECT_TRUE(Backoff::schedule(-5).empty());
    EXPECT_TRUE(Backoff::schedule(std::nan("")).empty());
    EXPECT_EQ(Backoff::schedule(1), (std::vector<double>{1}));
    // After 1 + 2 = 3 s the limit of 3.5 is not reached, so a full 4 is added.
    EXPECT_EQ(Backoff::schedule(3.5), (std::vector<double>{1, 2, 4}));

    const std::vector<double> standard = Backoff::schedule(Backoff::defaultTimeout);
    ASSERT_EQ(standard.size(), 152u);
    EXPECT_EQ(standard[0], 1.0);
    EXPECT_EQ(standard[1], 2.0);
    // 1 + 2 plus 149 fours makes 599; the 150th crosses the timeout and gives 603.
    EXPECT_EQ(std::count(standard.begin(), standard.end(), 4.0), 150);
    EXPECT_EQ(std::accumulate(standard.begin(), standard.end(), 0.0), 603.0);
}

} // namespace
} // namespace velmora
