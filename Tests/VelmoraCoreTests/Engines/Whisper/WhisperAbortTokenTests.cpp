/*
 * Checks a one-way abort flag that is set through a token and polled through a callback receiving
 * the flag's address.
 */
#include "VelmoraCore/Engines/Whisper/WhisperAbortToken.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(WhisperAbortTokenTest, GoesFromClearToAbortedOnceAndForAll) {
    WhisperAbortToken token;
    EXPECT_FALSE(token.isAborted());
    EXPECT_FALSE(whisperAbortCallback(token.flagAddress()));

    token.abort();
    // A second abort changes nothing; it must not toggle the flag back.
    token.abort();
    EXPECT_TRUE(token.isAborted());
    EXPECT_TRUE(whisperAbortCallback(token.flagAddress()));
}

TEST(WhisperAbortTokenTest, CallbackWithoutAFlagNeverAborts) {
    EXPECT_FALSE(whisperAbortCallback(nullptr));
}

// The pollers leave their loops only once they see the flag, so a lost abort would show up as a
// hang in join, not as a failed expectation.
TEST(WhisperAbortTokenTest, AbortFromAnotherThreadIsSeenByThePollingOnes) {
    WhisperAbortToken token;
    std::vector<std::thread> pollers;
    for (int i = 0; i < 4; ++i) {
        pollers.emplace_back([&token] {
            while (!whisperAbortCallback(token.flagAddress())) {
                std::this_thread::yield();
            }
        });
    }
    std::thread([&token] { token.abort(); }).join();
    for (std::thread& poller : pollers) {
        poller.join();
    }
    EXPECT_TRUE(token.isAborted());
}

} // namespace
} // namespace velmora
