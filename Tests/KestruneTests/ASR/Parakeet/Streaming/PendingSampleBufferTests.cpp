/*
 * Exercises the sample queue between an audio thread and a processing thread: peeking and dropping
 * at the front, taking everything and putting it back, and appending while a chunk is being worked
 * on. The last test forces that overlap with two latches instead of relying on timing.
 */
#include "Kestrune/ASR/Parakeet/Streaming/PendingSampleBuffer.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrUtils.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

namespace kestrune {
namespace {

TEST(PendingSampleBufferTests, ChunksStayPendingUntilDropped) {
    PendingSampleBuffer buffer;
    buffer.append(std::vector<float>{1, 2, 3, 4, 5});

    // Asking for more than the 5 samples held gives nullopt, not a short chunk.
    EXPECT_EQ(buffer.copyFront(6), std::nullopt);
    EXPECT_EQ(buffer.copyFront(2), (std::vector<float>{1, 2}));
    EXPECT_EQ(buffer.count(), 5u);
    buffer.dropFront(2);
    EXPECT_EQ(buffer.copyFront(3), (std::vector<float>{3, 4, 5}));
    // Only 3 samples are left here, so a drop of 10 stops at empty.
    buffer.dropFront(10);
    EXPECT_EQ(buffer.count(), 0u);
}

TEST(PendingSampleBufferTests, SamplesPutBackGoBeforeThoseAppendedMeanwhile) {
    PendingSampleBuffer buffer;
    buffer.append(std::vector<float>{1, 2});
    std::vector<float> taken = buffer.takeAll();
    buffer.append(std::vector<float>{3});
    buffer.restoreFront(std::move(taken));
    EXPECT_EQ(buffer.takeAll(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(buffer.count(), 0u);
}

// The processing thread holds a chunk inside a "model call" that waits for
// the audio thread; the audio thread's append must get through meanwhile.
TEST(PendingSampleBufferTests, AppendingNeverWaitsForAChunkInProgress) {
    PendingSampleBuffer buffer;
    buffer.append(std::vector<float>(4, 0.5f));
    std::latch inferenceRunning(1);
    std::latch appended(1);

    std::future<void> processing = std::async(std::launch::async, [&] {
        std::vector<float> pending = buffer.takeAll();
        // Four samples at a chunk size of 4 make one callback; a second one would count the latch
        // below zero.
        StreamingAsrUtils::processRemainingAudio(pending, 4, [&](const std::vector<float>&) {
            inferenceRunning.count_down();
            appended.wait();
        });
    });
    inferenceRunning.wait();
    const auto audio = AudioPCMBuffer::fromChannels(16000, {{0.1f, 0.2f}});
    // If the processing side held a lock during its callback, this call would hang, because the
    // callback waits for the count_down that follows.
    buffer.appendConverted(*audio, AudioConverter());
    appended.count_down();
    processing.get();

    EXPECT_EQ(buffer.takeAll(), (std::vector<float>{0.1f, 0.2f}));
}

} // namespace
} // namespace kestrune
