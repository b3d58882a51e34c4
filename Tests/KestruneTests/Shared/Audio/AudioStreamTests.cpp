/*
 * Checks how an audio stream cuts incoming samples into chunks of fixed length and stamps them
 * with a start time. Many tests write samples whose values equal their positions, then take chunks
 * by polling or through a bound callback, so the values in a chunk show which part of the input it
 * holds. Samples left over stay in the stream between writes: taking a full chunk drops the skip
 * and keeps the overlap. With the base settings a chunk is 16,000 samples and the skip is 8,000.
 */
#include "Kestrune/Shared/Audio/AudioConverterError.h"
#include "Kestrune/Shared/Audio/AudioStream.h"
#include "Kestrune/Shared/Audio/AudioStreamError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace audioStreamTests {

using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

// The base case: 16 kHz, 1 s chunks, 0.5 s skip, starting at 10 s.
AudioStream baseStream(Startup startup, Chunking chunking = Chunking::useFixedSkip) {
    return AudioStream(1.0, 0.5, 10.0, chunking, startup, 16000);
}

// Floats hold whole numbers of this size exactly, so tests can compare samples with plain
// equality. A later write passes the next position as first, such as 8001 after 8,000 samples.
std::vector<float> ramp(int count, float first = 1.0F) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

struct ReceivedChunk {
    std::size_t size;
    double start;
    float first;
    float last;
};

TEST(AudioStreamTest, SizesComeFromRoundedDurations) {
    const AudioStream stream = baseStream(Startup::startSilent);
    EXPECT_EQ(stream.chunkSize(), 16000);
    EXPECT_EQ(stream.skipSize(), 8000);
    EXPECT_EQ(stream.overlapSize(), 8000);
    EXPECT_DOUBLE_EQ(stream.chunkOverlap(), 0.5);

    // 0.00003125 s at 16 kHz is half a sample: rounded away from zero.
    const AudioStream halves(1.0, 0.50003125, 0, Chunking::useFixedSkip, Startup::startSilent,
                             16000);
    EXPECT_EQ(halves.skipSize(), 8001);
    const AudioStream noSkip(0.25, std::nullopt, 0, Chunking::useFixedSkip,
                             Startup::waitForFullChunk, 16000);
    EXPECT_EQ(noSkip.skipSize(), 4000);
    EXPECT_EQ(noSkip.overlapSize(), 0);
}

TEST(AudioStreamTest, CreationRejectsBadDurationsInOrder) {
    struct Case {
        std::string name;
        double duration;
        std::optional<double> skip;
        std::optional<double> capacity;
        AudioStreamError::Case expected;
    };
    // The zero and negative durations are also shorter than their skip of 0.5, yet the duration
    // error is expected, so the duration must be checked before the skip. The last row needs room
    // for 16,000 samples but is given 0.5 s, which is 8,000.
    const std::vector<Case> cases = {
        {"zero duration", 0.0, 0.5, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {"negative duration", -1.0, 0.5, std::nullopt,
         AudioStreamError::Case::invalidChunkDuration},
        {"duration not a number", std::nan(""), 0.5, std::nullopt,
         AudioStreamError::Case::invalidChunkDuration},
        {"zero skip", 1.0, 0.0, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {"skip longer than the chunk", 1.0, 2.0, std::nullopt,
         AudioStreamError::Case::invalidChunkSkip},
        {"buffer smaller than a chunk", 1.0, 0.5, 0.5, AudioStreamError::Case::bufferTooSmall},
    };
    for (const Case& item : cases) {
        try {
            AudioStream(item.duration, item.skip, 0, Chunking::useFixedSkip, Startup::startSilent,
                        16000, item.capacity);
            ADD_FAILURE() << item.name;
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.errorCase(), item.expected) << item.name;
        }
    }
}

TEST(AudioStreamTest, StartupStrategiesDecideTheFirstChunks) {
    AudioStream silent = baseStream(Startup::startSilent);
    // This strategy begins with 8,000 zeros, so the first chunk starts at 9.5. Zeros and 7,999
    // samples make 15,999, one short of a chunk; the next single sample completes it.
    silent.write(ramp(7999));
    EXPECT_FALSE(silent.hasNewChunk());
    silent.write(std::vector<float>{8000.0F});
    std::optional<AudioStream::Chunk> chunk = silent.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk.size(), 16000U);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 9.5);
    EXPECT_EQ(chunk->chunk[7999], 0.0F);
    EXPECT_EQ(chunk->chunk[8000], 1.0F);
    // Taking the chunk left 8,000 samples, so another 8,000 are needed before a chunk can start at
    // 10.0.
    EXPECT_FALSE(silent.readChunkIfAvailable());
    silent.write(ramp(8000));
    EXPECT_DOUBLE_EQ(silent.readChunkIfAvailable()->chunkStartTime, 10.0);

    AudioStream rampUp = baseStream(Startup::rampUpChunkSize);
    // Half a chunk is enough for the first delivery here, and it drops nothing: the next chunk is
    // full-sized and starts at 10.0 again. Only after that does the start move on by the skip, to
    // 10.5, where sample 8001 sits.
    rampUp.write(ramp(8000));
    chunk = rampUp.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk.size(), 8000U);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 10.0);
    rampUp.write(ramp(8000, 8001.0F));
    chunk = rampUp.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk.size(), 16000U);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 10.0);
    rampUp.write(ramp(8000, 16001.0F));
    chunk = rampUp.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 10.5);
    EXPECT_EQ(chunk->chunk.front(), 8001.0F);

    AudioStream waiting = baseStream(Startup::waitForFullChunk);
    waiting.write(ramp(15999));
    EXPECT_FALSE(waiting.readChunkIfAvailable());
    waiting.write(ramp(1));
    EXPECT_TRUE(waiting.readChunkIfAvailable());
}

TEST(AudioStreamTest, AnOversizedWriteKeepsTheNewestSamplesAndDeliversInOrder) {
    struct Case {
        Chunking chunking;
        std::vector<double> starts;
        double bufferStartAfter;
    };
    // Of 30,000 samples the newest 24,000 stay, 6001 to 30000. Fixed skips give 6001 to 22000,
    // starting at 10 + 6000 / 16000 = 10.375, and then 14001 to 30000, starting at 10.875.
    // useMostRecent delivers just the second. Both leave 22001 onwards, so the buffer then starts
    // at 11.375.
    for (const Case& item : {Case{Chunking::useFixedSkip, {10.375, 10.875}, 11.375},
                             Case{Chunking::useMostRecent, {10.875}, 11.375}}) {
        AudioStream stream = baseStream(Startup::startSilent, item.chunking);
        std::vector<ReceivedChunk> received;
        stream.bind([&](std::vector<float> chunk, double start) {
            received.push_back({chunk.size(), start, chunk.front(), chunk.back()});
        });
        stream.write(ramp(30000));
        ASSERT_EQ(received.size(), item.starts.size());
        for (std::size_t index = 0; index < received.size(); ++index) {
            EXPECT_DOUBLE_EQ(received[index].start, item.starts[index]);
            EXPECT_EQ(received[index].size, 16000U);
            // Counts back from the newest sample: with two chunks, index 0 ends at 22000 and index
            // 1 at 30000.
            EXPECT_EQ(received[index].last, 30000.0F - float(8000 * (received.size() - 1 - index)));
        }
        // 8,000 samples remain; 8,000 more complete the next chunk, which
        // begins at the stream's buffer start.
        stream.unbind();
        stream.write(ramp(8000, 30001.0F));
        const std::optional<AudioStream::Chunk> next = stream.readChunkIfAvailable();
        ASSERT_TRUE(next);
        EXPECT_DOUBLE_EQ(next->chunkStartTime, item.bufferStartAfter);
        EXPECT_EQ(next->chunk.front(), 22001.0F);
    }
}

TEST(AudioStreamTest, TimedWritesFillGapsWithSilenceOrOverwrite) {
    // Gap: 4,000 zeros sit between the two writes.
    AudioStream gap = baseStream(Startup::waitForFullChunk);
    // The time given to write marks the end of the samples, not their beginning. These 8,000 cover
    // 10.0 to 10.5 and the next 4,000 cover 10.75 to 11.0, which leaves a quarter second open
    // between them.
    gap.write(ramp(8000), 10.5);
    gap.write(ramp(4000, 8001.0F), 11.0);
    std::optional<AudioStream::Chunk> chunk = gap.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk[7999], 8000.0F);
    EXPECT_EQ(chunk->chunk[8000], 0.0F);
    EXPECT_EQ(chunk->chunk[11999], 0.0F);
    EXPECT_EQ(chunk->chunk[12000], 8001.0F);

    // Overlap: the second write replaces the newest 4,000 samples.
    AudioStream overlap = baseStream(Startup::waitForFullChunk);
    // The first write covers 10.0 to 10.75 and the second 10.5 to 11.0. They share the quarter
    // second from index 8000, where the later samples win.
    overlap.write(ramp(12000), 10.75);
    overlap.write(ramp(8000, 100000.0F), 11.0);
    chunk = overlap.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk[7999], 8000.0F);
    EXPECT_EQ(chunk->chunk[8000], 100000.0F);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 10.0);

    // A time before the buffer's start moves the start earlier.
    AudioStream early = baseStream(Startup::waitForFullChunk);
    // One second of samples ending at 9.5 begins at 8.5.
    early.write(ramp(16000), 9.5);
    chunk = early.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 8.5);
}

TEST(AudioStreamTest, EmptyWritesAndShortBuffersChangeNothing) {
    AudioStream stream = baseStream(Startup::waitForFullChunk);
    int deliveries = 0;
    stream.write(ramp(16000));
    // A full chunk is already waiting, but neither binding a callback nor writing nothing delivers
    // it.
    stream.bind([&](std::vector<float>, double) { ++deliveries; });
    stream.write(std::vector<float>{});
    EXPECT_EQ(deliveries, 0);
    EXPECT_TRUE(stream.hasNewChunk());

    AudioStream empty = baseStream(Startup::waitForFullChunk);
    empty.write(ramp(100));
    EXPECT_FALSE(empty.readChunkIfAvailable());
    empty.write(ramp(15900));
    EXPECT_EQ(empty.readChunkIfAvailable()->chunk.front(), 1.0F);
}

TEST(AudioStreamTest, AFailingCallbackFailsTheWriteAndLeavesLaterChunks) {
    AudioStream stream = baseStream(Startup::startSilent);
    int calls = 0;
    stream.bind([&](std::vector<float>, double) {
        ++calls;
        throw std::runtime_error("consumer failed");
    });
    // With 8,000 leading zeros this write completes two chunks, at 9.5 and 10.0. The callback
    // throws on the first, which counts as taken; the exception leaves write, and the second chunk
    // stays in the buffer for a later read.
    EXPECT_THROW(stream.write(ramp(16000)), std::runtime_error);
    EXPECT_EQ(calls, 1);
    stream.unbind();
    const std::optional<AudioStream::Chunk> second = stream.readChunkIfAvailable();
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->chunkStartTime, 10.0);
}

TEST(AudioStreamTest, ACallbackMayReadAndUnbindWithoutDeadlock) {
    AudioStream stream = baseStream(Startup::startSilent);
    std::vector<double> starts;
    stream.bind([&](std::vector<float>, double start) {
        starts.push_back(start);
        // The chunk being delivered has already left the buffer, so the one reported here is the
        // second, at 10.0. Unbinding inside the callback stops its delivery, and it can still be
        // read after write returns.
        EXPECT_TRUE(stream.hasNewChunk());
        stream.unbind();
    });
    stream.write(ramp(16000));
    EXPECT_EQ(starts, std::vector<double>{9.5});
    EXPECT_TRUE(stream.readChunkIfAvailable());
}

TEST(AudioStreamTest, CollectionFormsConvertEachChunk) {
    AudioStream stream = baseStream(Startup::waitForFullChunk);
    std::deque<float> last;
    stream.bind<std::deque<float>>([&](std::deque<float> chunk, double) { last = chunk; });
    stream.write(std::deque<float>(16000, 0.25F));
    ASSERT_EQ(last.size(), 16000U);
    EXPECT_EQ(last.front(), 0.25F);

    stream.unbind();
    stream.write(ramp(16000));
    const std::optional<std::size_t> size = stream.withChunkIfAvailable<std::deque<float>>(
        [](std::deque<float> chunk, double) { return chunk.size(); });
    EXPECT_EQ(size, 16000U);
    // One more full chunk is left of the 24,000 samples, so the buffer is drained first. Without a
    // chunk the result tests false both for a callback that returns a value and for one that
    // returns nothing.
    while (stream.readChunkIfAvailable()) {
    }
    EXPECT_FALSE(stream.withChunkIfAvailable([](std::vector<float>, double) { return 1; }));
    EXPECT_FALSE(stream.withChunkIfAvailable([](std::vector<float>, double) {}));
}

TEST(AudioStreamTest, AsynchronousCallbacksRunOnWorkersThatAreJoined) {
    // Declared outside the stream's scope because the callbacks refer to them and may still run
    // while the stream is being destroyed.
    std::atomic<int> deliveries = 0;
    std::mutex mutex;
    std::vector<double> starts;
    {
        AudioStream stream(0.1, std::nullopt, 0.0, Chunking::useFixedSkip,
                           Startup::waitForFullChunk, 16000);
        stream.bind(AudioStream::TaskPriority::utility,
                    [&](std::vector<float> chunk, double start) {
                        EXPECT_EQ(chunk.size(), 1600U);
                        const std::lock_guard lock(mutex);
                        starts.push_back(start);
                        ++deliveries;
                    });
        for (int write = 0; write < 20; ++write) {
            stream.write(ramp(1600));
        }
    }
    // The stream is gone, so every task has finished.
    EXPECT_EQ(deliveries.load(), 20);
    // Workers can finish out of order, so the starts are sorted before the last one is compared.
    // Twenty chunks of 0.1 s start at 0.0 to 1.9.
    std::sort(starts.begin(), starts.end());
    EXPECT_NEAR(starts.back(), 1.9, 1e-9);
}

TEST(AudioStreamTest, BuffersAreConvertedToTheStreamRate) {
    AudioStream stream(0.5, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                       16000);
    const std::optional<AudioPCMBuffer> buffer = AudioPCMBuffer::fromChannels(
        8000, {std::vector<float>(2000, 0.5F), std::vector<float>(2000, -0.5F), ramp(2000)});
    ASSERT_TRUE(buffer);
    // A quarter second at 8 kHz becomes 4,000 samples at 16 kHz, so two writes fill one
    // 8,000-sample chunk. The channels are averaged: output 2 lies on input frame 1, where (0.5 -
    // 0.5 + 2) / 3 gives 2/3.
    stream.write(*buffer);
    stream.write(*buffer);
    const std::optional<AudioStream::Chunk> chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk.size(), 8000U);
    EXPECT_FLOAT_EQ(chunk->chunk[2], 2.0F / 3.0F);

    const AudioSampleBuffer noFormat{std::nullopt, 4, std::vector<std::uint8_t>(16), 0.0};
    EXPECT_THROW(stream.write(noFormat), AudioConverterError);
    EXPECT_FALSE(stream.hasNewChunk());
}

} // namespace audioStreamTests
} // namespace
} // namespace kestrune
