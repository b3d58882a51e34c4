/*
 * Checks an exclusive lease: acquire hands out a token, or nothing while the lease is held, and
 * release frees it just for the current holder's token.
 */
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingTranscriptionLease.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(StreamingTranscriptionLeaseTest, OneHolderAtATimeAndOnlyItsTokenFreesIt) {
    StreamingTranscriptionLease lease;
    const auto first = lease.acquire();
    ASSERT_TRUE(first);
    EXPECT_EQ(lease.acquire(), std::nullopt);

    lease.release(StreamingTranscriptionLease::Token{QUuid::createUuid()});
    EXPECT_EQ(lease.acquire(), std::nullopt) << "a foreign token changes nothing";

    lease.release(*first);
    const auto second = lease.acquire();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "every acquisition draws a new token";

    // This token was valid once, but the second acquisition replaced it.
    lease.release(*first);
    EXPECT_EQ(lease.acquire(), std::nullopt) << "a stale token leaves the owner in place";
}

} // namespace
} // namespace velmora
