/*
 * Checks a channel that hands values from a sender to a reader that waits for them. Copies refer
 * to the same channel. Once it has ended, sending is refused, while the reader still gets what was
 * buffered unless the channel was closed.
 */
#include "Kestrune/Shared/Concurrency/Channel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

TEST(ChannelTests, ReaderOnAnotherThreadGetsEveryValueInOrderThenTheEnd) {
    const Channel<int> channel;
    std::vector<int> received;
    bool ended = false;
    std::thread reader([&] {
        while (const std::optional<int> value = channel.next()) {
            received.push_back(*value);
        }
        ended = true;
    });
    std::vector<int> sent;
    for (int value = 0; value < 1000; ++value) {
        channel.send(value);
        sent.push_back(value);
    }
    channel.finish();
    // The join makes it valid to read received and ended here without a lock.
    reader.join();

    EXPECT_EQ(received, sent);
    EXPECT_TRUE(ended);
}

TEST(ChannelTests, FailureComesAfterTheBufferedValuesAndStays) {
    const Channel<std::string> channel;
    channel.send("a");
    channel.send("b");
    channel.fail(std::make_exception_ptr(std::runtime_error("decoder broke")));
    EXPECT_FALSE(channel.send("late"));
    // Finishing after a failure does not replace it: both reads past the buffered values throw.
    channel.finish();

    EXPECT_EQ(channel.next(), "a");
    EXPECT_EQ(channel.next(), "b");
    EXPECT_THROW(channel.next(), std::runtime_error);
    EXPECT_THROW(channel.next(), std::runtime_error);
}

TEST(ChannelTests, ReaderClosingDropsTheBufferAndRefusesLaterValues) {
    const Channel<int> channel;
    channel.send(1);
    const Channel<int> readerSide = channel;
    readerSide.close();

    EXPECT_TRUE(channel.hasEnded());
    EXPECT_FALSE(channel.send(2));
    EXPECT_EQ(readerSide.next(), std::nullopt);
}

TEST(ChannelTests, ClosingWakesAWaitingReader) {
    const Channel<int> channel;
    // Starts with a value so that an empty result can only come from next().
    std::optional<int> result = 7;
    std::thread reader([&] { result = channel.next(); });
    channel.close();
    reader.join();
    EXPECT_EQ(result, std::nullopt);
}

} // namespace
} // namespace kestrune
