#include "VelmoraCore/Engines/Whisper/Streaming/LiveTranscriptionCommitBuffer.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace velmora {
namespace {

using test::toneBursts;

constexpr qint64 seconds = 16000;

// The streaming engine's settings: 16 kHz, 0.15 s padding, 0.5 s lag, 30 s cap.
LiveTranscriptionCommitBuffer::Configuration streamingConfiguration() {
    WhisperSpeechChunkingConfiguration speech;
    speech.paddingDuration = 0.15;
    return {16000, speech, 0.5, 30.0};
}

std::vector<float> silence(qint64 count) {
    return std::vector<float>(static_cast<size_t>(count), 0.0F);
}

std::vector<float> slice(const std::vector<float>& samples, qint64 start, qint64 end) {
    return {samples.begin() + start, samples.begin() + end};
}

class LiveTranscriptionCommitBufferTests : public testing::Test {
protected:
    LiveTranscriptionCommitBuffer buffer{streamingConfiguration()};
};

TEST_F(LiveTranscriptionCommitBufferTests, AudioShorterThanTheLagStaysBuffered) {
    const auto speech = toneBursts(6'400, {{0, 6'400}});
    buffer.append(speech);
    EXPECT_TRUE(buffer.drainReadySegments().empty());

    // The kept audio is still there once enough follows it.
    buffer.append(silence(2 * seconds));
    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0].offsetSamples, 0);
    EXPECT_EQ(slice(segments[0].samples, 0, 6'400), speech);
}

TEST_F(LiveTranscriptionCommitBufferTests, HandsOutFinishedSpeechAndKeepsTheSilenceAfterIt) {
    // Speech from 1.0 s to 2.0 s, then 2 s of silence.
    const auto audio = toneBursts(4 * seconds, {{seconds, 2 * seconds}});
    buffer.append(audio);

    const auto plan = WhisperChunkingSupport::speechAwareChunkPlan(
        audio, 16000.0, streamingConfiguration().speechConfiguration);
    ASSERT_EQ(plan.size(), 1U);
    // The frames holding the speech span [15,840, 32,160), padded by 2,400.
    ASSERT_EQ(plan[0], (WhisperChunkPlan{13'440, 21'120}));

    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0], (LiveSpeechSegment{0, 13'440, 16000, slice(audio, 13'440, 34'560)}));
    EXPECT_DOUBLE_EQ(segments[0].durationSeconds(), 1.32);

    // The silence after the chunk stayed: the next speech is placed after it.
    buffer.append(toneBursts(2 * seconds, {{seconds / 2, seconds}}));
    const auto next = buffer.drainReadySegments();
    ASSERT_EQ(next.size(), 1U);
    EXPECT_EQ(next[0].id, 1);
    // 29,440 samples of silence were still buffered before the new audio.
    EXPECT_EQ(next[0].offsetSamples, 34'560 + 29'440 + 8'000 - 2'400);
}

TEST_F(LiveTranscriptionCommitBufferTests, SpeechNearTheLiveEdgeWaitsAndKeepsWhatIsBeforeIt) {
    // Speech from 1 s that is still going on at the end.
    buffer.append(toneBursts(3 * seconds, {{seconds, 3 * seconds}}));
    EXPECT_TRUE(buffer.drainReadySegments().empty());

    // Once it stops and the lag has passed, it leaves whole, from where it was.
    buffer.append(silence(seconds));
    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    // Its first frame starts at 15,840, padded by 2,400; it ends at 3 s + 2,400.
    EXPECT_EQ(segments[0].offsetSamples, 13'440);
    EXPECT_EQ(segments[0].samples.size(), static_cast<size_t>(50'400 - 13'440));
}

TEST_F(LiveTranscriptionCommitBufferTests, OnlyChunksEndingBeforeTheLagLeave) {
    // A finished burst, then a burst that reaches the live edge.
    const auto audio =
        toneBursts(6 * seconds, {{seconds, 2 * seconds}, {4 * seconds, 6 * seconds}});
    buffer.append(audio);
    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0].offsetSamples, 13'440);

    const auto tail = buffer.flushTail();
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->id, 1);
    // The second burst's first frame starts at 63,840.
    EXPECT_EQ(tail->offsetSamples, 61'440);
    EXPECT_EQ(tail->samples, slice(audio, 61'440, 6 * seconds));
}

TEST_F(LiveTranscriptionCommitBufferTests, ForcesOutEverythingButTheLagPastTheCap) {
    const auto speech = toneBursts(31 * seconds, {{0, 31 * seconds}});
    buffer.append(speech);
    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0], (LiveSpeechSegment{0, 0, 16000, slice(speech, 0, 488'000)}));

    const auto tail = buffer.flushTail();
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->offsetSamples, 488'000);
    EXPECT_EQ(tail->samples, slice(speech, 488'000, 496'000));
}

TEST_F(LiveTranscriptionCommitBufferTests, SegmentNumbersRunUntilReset) {
    const auto burst = toneBursts(3 * seconds, {{seconds, 2 * seconds}});
    std::vector<qint64> ids;
    std::vector<qint64> offsets;
    for (int round = 0; round < 3; ++round) {
        buffer.append(burst);
        for (const auto& segment : buffer.drainReadySegments()) {
            ids.push_back(segment.id);
            offsets.push_back(segment.offsetSamples);
        }
    }
    EXPECT_EQ(ids, (std::vector<qint64>{0, 1, 2}));
    // Each drain leaves the 13,440 samples after its chunk, so offsets advance
    // by exactly one burst's length.
    EXPECT_EQ(offsets, (std::vector<qint64>{13'440, 13'440 + 48'000, 13'440 + 96'000}));

    buffer.commit("something");
    buffer.reset();
    EXPECT_EQ(buffer.confirmedText(), "");
    buffer.append(burst);
    const auto afterReset = buffer.drainReadySegments();
    ASSERT_EQ(afterReset.size(), 1U);
    EXPECT_EQ(afterReset[0].id, 0);
    EXPECT_EQ(afterReset[0].offsetSamples, 13'440);
    EXPECT_EQ(buffer.configuration(), streamingConfiguration());
}

TEST_F(LiveTranscriptionCommitBufferTests, FlushTailJoinsAllSpeechAndKeepsStreamPositions) {
    EXPECT_EQ(buffer.flushTail(), std::nullopt);

    // Silence only: nothing to hand out, but its samples count as passed.
    buffer.append(silence(seconds));
    EXPECT_EQ(buffer.flushTail(), std::nullopt);

    // Two bursts with a gap and silence after: one segment from the first
    // chunk's start to the last chunk's end, gap included.
    const auto audio =
        toneBursts(8 * seconds, {{seconds, 2 * seconds}, {4 * seconds, 5 * seconds}});
    buffer.append(audio);
    const auto tail = buffer.flushTail();
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->offsetSamples, seconds + 13'440);
    EXPECT_EQ(tail->samples, slice(audio, 13'440, 82'560));
    EXPECT_EQ(buffer.flushTail(), std::nullopt);

    // The silence after the last chunk counted too: later audio sits at its
    // true place in the stream.
    buffer.append(toneBursts(3 * seconds, {{seconds, 2 * seconds}}));
    const auto later = buffer.drainReadySegments();
    ASSERT_EQ(later.size(), 1U);
    EXPECT_EQ(later[0].offsetSamples, 9 * seconds + 13'440);
}

TEST_F(LiveTranscriptionCommitBufferTests, CommitsTrimmedTextJoinedWithoutRepeats) {
    buffer.commit("  \n ");
    EXPECT_EQ(buffer.confirmedText(), "");
    buffer.commit("  we will meet at the station \n");
    EXPECT_EQ(buffer.confirmedText(), "we will meet at the station");
    buffer.commit("");
    EXPECT_EQ(buffer.confirmedText(), "we will meet at the station");
    buffer.commit("the Station, tomorrow at noon ");
    EXPECT_EQ(buffer.confirmedText(), "we will meet at the station tomorrow at noon");
    buffer.commit("Bye.", LiveSpeechSegment{});
    EXPECT_EQ(buffer.confirmedText(), "we will meet at the station tomorrow at noon Bye.");
}

TEST(LiveTranscriptionCommitBufferConfigurationTests, DerivesCountsWithFloorsAndRefusesNonsense) {
    // A rate below 1 counts as 1; a negative lag as none; the cap is at least
    // one sample, so any audio beyond it is forced out.
    LiveTranscriptionCommitBuffer buffer({0, {}, -2.0, 0.0});
    buffer.append(std::vector<float>{0.0F, 0.0F, 0.0F});
    const auto segments = buffer.drainReadySegments();
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0], (LiveSpeechSegment{0, 0, 1, {0.0F, 0.0F, 0.0F}}));
    EXPECT_DOUBLE_EQ(segments[0].durationSeconds(), 3.0);
    EXPECT_DOUBLE_EQ((LiveSpeechSegment{0, 0, 0, {1.0F}}).durationSeconds(), 0.0);

    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& configuration :
         {LiveTranscriptionCommitBuffer::Configuration{16000, {}, infinity, 30.0},
          LiveTranscriptionCommitBuffer::Configuration{16000, {}, 0.5, std::nan("")},
          LiveTranscriptionCommitBuffer::Configuration{16000, {}, 0.5, 1e300}}) {
        EXPECT_THROW(LiveTranscriptionCommitBuffer{configuration}, std::invalid_argument);
    }
}

} // namespace
} // namespace velmora
