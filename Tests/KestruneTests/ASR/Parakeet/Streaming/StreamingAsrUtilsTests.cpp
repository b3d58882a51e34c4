/*
 * Checks the helpers that move audio through a streaming recognizer: appending converted samples,
 * flushing the last partial chunk and resetting shared state. The flush tests hand a recorder's
 * callback to the helper, then compare both what the callback received and what is left in the
 * caller's buffer. That second half matters because the buffer is cleared only after the callback
 * succeeds, so a failed chunk can be offered again. The append tests likewise check that a failed
 * conversion leaves the earlier samples alone.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrUtils.h"
#include "Kestrune/Shared/Audio/AudioConverterError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrune {
namespace {

// Records every chunk it is handed; throws when told to.
struct ChunkRecorder {
    // Holds copies, so a later change to the caller's buffer cannot alter what was recorded.
    std::vector<std::vector<float>> chunks;
    bool fails = false;

    // The returned callback captures this recorder by pointer, so the recorder must outlive it and
    // must not move.
    StreamingAsrUtils::ChunkProcessor processor() {
        return [this](const std::vector<float>& chunk) {
            // Recording comes before the throw, so a chunk whose processing fails is still counted
            // here.
            chunks.push_back(chunk);
            if (fails) {
                throw std::runtime_error("model failed");
            }
        };
    }
};

TEST(StreamingAsrUtilsTests, RemainingAudioIsPaddedToOneChunkAndThenCleared) {
    ChunkRecorder recorder;
    std::vector<float> buffer{0.5f};

    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(buffer, 2560, recorder.processor()));

    ASSERT_EQ(recorder.chunks.size(), 1u);
    std::vector<float> expected(2560, 0.0f);
    expected[0] = 0.5f;
    EXPECT_EQ(recorder.chunks[0], expected);
    EXPECT_TRUE(buffer.empty());
}

TEST(StreamingAsrUtilsTests, RemainingAudioBeyondOneChunkIsDropped) {
    ChunkRecorder recorder;
    std::vector<float> buffer{1, 2, 3, 4, 5, 6, 7};

    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(buffer, 4, recorder.processor()));

    // With a chunk length of 4, the samples 5, 6 and 7 never reach the callback, yet the buffer
    // ends up empty.
    EXPECT_EQ(recorder.chunks, (std::vector<std::vector<float>>{{1, 2, 3, 4}}));
    EXPECT_TRUE(buffer.empty());
}

TEST(StreamingAsrUtilsTests, NoRemainingAudioProcessesNothing) {
    ChunkRecorder recorder;
    std::vector<float> buffer;
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(buffer, 2560, recorder.processor()));
    EXPECT_TRUE(recorder.chunks.empty());
}

TEST(StreamingAsrUtilsTests, AFailedChunkKeepsTheSamplesWithTheirPadding) {
    ChunkRecorder recorder;
    recorder.fails = true;
    std::vector<float> buffer{0.25f, -0.25f};

    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(buffer, 5, recorder.processor()),
                 std::runtime_error);

    // Padding is done in the buffer itself, before the callback runs. Two samples have become
    // five, so the retry needs no further padding.
    EXPECT_EQ(buffer, (std::vector<float>{0.25f, -0.25f, 0, 0, 0}));
    // Offered again, the same chunk goes through.
    recorder.fails = false;
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(buffer, 5, recorder.processor()));
    // The failed attempt was recorded too, so the retry is the last entry rather than the only
    // one.
    EXPECT_EQ(recorder.chunks.back(), (std::vector<float>{0.25f, -0.25f, 0, 0, 0}));
    EXPECT_TRUE(buffer.empty());
}

TEST(StreamingAsrUtilsTests, ANegativeChunkLengthIsRefused) {
    ChunkRecorder recorder;
    std::vector<float> buffer{1, 2};
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(buffer, -1, recorder.processor()),
                 std::invalid_argument);
    // The length is rejected before the callback or the buffer is touched.
    EXPECT_TRUE(recorder.chunks.empty());
    EXPECT_EQ(buffer.size(), 2u);
}

TEST(StreamingAsrUtilsTests, ResetSharedStateEmptiesEverything) {
    std::vector<float> audio{1, 2, 3};
    std::vector<std::int64_t> tokens{7, 8};
    std::int64_t processedChunks = 12;
    StreamingAsrUtils::resetSharedState(audio, tokens, processedChunks);
    EXPECT_TRUE(audio.empty());
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(processedChunks, 0);
}

TEST(StreamingAsrUtilsTests, AppendedAudioIsConvertedTo16kHzMono) {
    const AudioConverter converter;
    std::vector<float> samples{9.0f};

    const auto target = AudioPCMBuffer::fromChannels(16000, {{0.1f, 0.2f, 0.3f}});
    StreamingAsrUtils::appendAudio(*target, converter, samples);
    // Audio already at 16 kHz mono comes through bit for bit, behind the 9.0 that was there
    // before.
    EXPECT_EQ(samples, (std::vector<float>{9.0f, 0.1f, 0.2f, 0.3f}));

    // Two channels at 32 kHz: averaged, then half as many samples.
    const auto stereo = AudioPCMBuffer::fromChannels(
        32000, {std::vector<float>(3200, 0.2f), std::vector<float>(3200, 0.4f)});
    StreamingAsrUtils::appendAudio(*stereo, converter, samples);
    // 3200 frames at 32 kHz last 0.1 s, which is 1600 samples at 16 kHz, added to the 4 already
    // held. The tolerance leaves room for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(samples.size()), 4 + 1600, 2);
    // Index 800 lies in the middle of the appended audio, away from edge effects, where the mean
    // of 0.2 and 0.4 should hold.
    EXPECT_NEAR(samples[800], 0.3f, 1e-3);
}

TEST(StreamingAsrUtilsTests, AFailedConversionAppendsNothing) {
    const AudioConverter converter;
    AudioFormat format;
    format.commonFormat = AudioFormat::CommonFormat::int16;
    format.sampleRate = 48000;
    format.channelCount = 3;
    auto buffer = AudioPCMBuffer::make(format, 480);
    buffer->setFrameLength(480);
    std::vector<float> samples{1.0f};

    EXPECT_THROW(StreamingAsrUtils::appendAudio(*buffer, converter, samples), AudioConverterError);
    EXPECT_EQ(samples, std::vector<float>{1.0f});
}

} // namespace
} // namespace kestrune
