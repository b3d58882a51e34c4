/*
 * Checks how a ChunkProcessor cuts a recording into overlapping chunks: chunk size and stride,
 * evenly spaced starts, starts moved into quieter places, and the energy and warm-up checks made
 * at a position. Most tests run a table of cases through one processor method, with the case name
 * or size printed on failure. Recordings are built in memory as silence, constants or a tone, so
 * the expected positions can be worked out by hand. Positions count samples at 16 kHz, and a frame
 * is 1,280 samples. The later tests swap in a source that records its reads or fails, to check the
 * cost and the error path.
 */
#include "Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace chunkProcessorLayoutTests {

using Decision = ChunkProcessor::ChunkStartDecision;

// 187 frames of 1,280 samples; the stride below is 162 frames. The 25 frames between them are
// 32,000 samples, the two seconds of overlap that processorOver uses by default.
constexpr std::int64_t recognizerChunk = 239360; // mel context off
constexpr std::int64_t recognizerStride = 207360;

ChunkProcessor processorOver(std::vector<float> samples, double overlapSeconds = 2.0,
                             std::int64_t noMelWarmupPrefixFrames = 0) {
    // The size must be taken in its own statement. Arguments are evaluated in an unspecified
    // order, so reading it inside the constructor call could happen after the move and give 0.
    const auto count = std::int64_t(samples.size());
    return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::move(samples)), count,
                          overlapSeconds, 1280, noMelWarmupPrefixFrames);
}

// A 440 Hz tone at half scale with silent stretches [start, end).
std::vector<float> toneWithGaps(std::int64_t count,
                                const std::vector<std::pair<std::int64_t, std::int64_t>>& gaps) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    // A tone of amplitude 0.5 has a mean square of about 0.125, far above the silent gaps, and one
    // period is about 36 samples, so a window of 2,560 samples averages over some 70 periods.
    for (std::int64_t index = 0; index < count; ++index) {
        samples[std::size_t(index)] =
            0.5F * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(index) / 16000.0));
    }
    // Gaps are cut after the tone is complete. std::fill checks no bounds, so each gap needs 0 <=
    // start <= end <= count.
    for (const auto& [start, end] : gaps) {
        std::fill(samples.begin() + start, samples.begin() + end, 0.0F);
    }
    return samples;
}

// A source over samples held in memory that remembers how it was read and
// can be told to fail.
class ObservedSampleSource final : public AudioSampleSource {
public:
    explicit ObservedSampleSource(std::vector<float> samples, bool fails = false)
        : samples_(std::move(samples)), fails_(fails) {}

    std::int64_t sampleCount() const override { return std::int64_t(samples_.size()); }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        // Throws before the counters change, so a failed read is not counted.
        if (fails_) {
            throw std::runtime_error("read failed");
        }
        largestRead_ = std::max(largestRead_.load(), count);
        ++reads_;
        copyRange(samples_.data(), sampleCount(), destination, offset, count);
    }

    std::int64_t largestRead() const { return largestRead_; }
    std::int64_t reads() const { return reads_; }

private:
    std::vector<float> samples_;
    bool fails_;
    // The counters are mutable because copySamples is const in the interface but still has to
    // record each read.
    mutable std::atomic<std::int64_t> largestRead_{0};
    mutable std::atomic<std::int64_t> reads_{0};
};

TEST(ChunkProcessorLayoutTest, LayoutFollowsMelContextAndModelVersion) {
    struct Case {
        const char* name;
        bool melChunkContext;
        std::optional<AsrModelVersion> version;
        std::int64_t warmupFrames;
        ChunkProcessor::ChunkLayout expected;
    };
    // With mel context on, the chunk is one 1,280-sample context shorter: 239360 - 1280 = 238080,
    // or 186 frames. Both strides lie 32,000 samples below their chunk. The warm-up of 5 frames
    // becomes 5 * 1280 = 6400 samples only with mel context off and version 3; the other rows
    // expect 0 for the same setting.
    const std::vector<Case> cases = {
        {"mel context on", true, AsrModelVersion::v3, 0, {238080, 206080, 1280, 0}},
        {"mel context on ignores the warm-up",
         true,
         AsrModelVersion::v3,
         5,
         {238080, 206080, 1280, 0}},
        {"mel context off", false, AsrModelVersion::v3, 0, {239360, 207360, 0, 0}},
        {"mel context off, version 3 warm-up",
         false,
         AsrModelVersion::v3,
         5,
         {239360, 207360, 0, 6400}},
        {"mel context off, version 2", false, AsrModelVersion::v2, 5, {239360, 207360, 0, 0}},
        {"mel context off, no model set", false, std::nullopt, 5, {239360, 207360, 0, 0}},
    };
    for (const Case& item : cases) {
        // An empty recording is enough here, since the expected layouts depend on the settings and
        // not on any samples.
        const ChunkProcessor processor = processorOver({}, 2.0, item.warmupFrames);
        EXPECT_EQ(processor.chunkLayout(item.melChunkContext, item.version), item.expected)
            << item.name;
    }
    // A context that would leave less than one frame still gets one frame.
    const ChunkProcessor wideContext(std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}),
                                     0, 2.0, 300000, 0);
    EXPECT_EQ(wideContext.chunkLayout(true, AsrModelVersion::v3).chunkSamples, 1280);
}

TEST(ChunkProcessorLayoutTest, StrideKeepsAnOverlapOfWholeFramesUpToHalfAChunk) {
    struct Case {
        const char* name;
        double overlapSeconds;
        std::int64_t chunkSamples;
        std::int64_t expected;
    };
    // The overlap is cut to whole frames and then limited to half the chunk, also in whole frames.
    // For 0.1 s, 1,600 samples become one frame of 1,280. For 6,400 samples (5 frames), half is 2
    // frames, so the stride is 6400 - 2560 = 3840. A one-frame chunk has room for no overlap, and
    // an empty one still gets a stride of 1,280, so that stepping through a recording makes
    // progress.
    const std::vector<Case> cases = {
        {"two seconds", 2.0, 238080, 206080},
        {"overlap rounded down to a frame", 0.1, 238080, 238080 - 1280},
        {"no overlap", 0.0, 238080, 238080},
        {"overlap capped at half the chunk", 100.0, 238080, 119040},
        {"half of an odd frame count rounds down", 100.0, 6400, 6400 - 2560},
        {"never below one frame", 2.0, 1280, 1280},
        {"an empty chunk still strides one frame", 2.0, 0, 1280},
        {"an infinite overlap is half the chunk", std::numeric_limits<double>::infinity(), 238080,
         119040},
        {"a NaN overlap counts as none", std::numeric_limits<double>::quiet_NaN(), 238080, 238080},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(processorOver({}, item.overlapSeconds).strideSamples(item.chunkSamples),
                  item.expected)
            << item.name;
    }
}

TEST(ChunkProcessorLayoutTest, RegularStartsStepByTheStrideBelowTheEnd) {
    struct Case {
        std::int64_t totalSamples;
        std::vector<Decision> expected;
    };
    // A start must lie strictly below the end: 206,080 samples give one chunk, and a single sample
    // more gives a second. An empty recording still gets the start at 0.
    const std::vector<Case> cases = {
        {300000, {{0, false}, {206080, false}}},
        {206080, {{0, false}}},
        {206081, {{0, false}, {206080, false}}},
        {618241, {{0, false}, {206080, false}, {412160, false}, {618240, false}}},
        {0, {{0, false}}},
    };
    for (const Case& item : cases) {
        // The length is passed apart from the source, which is empty here: regular starts follow
        // from the length alone, so no large buffers are needed.
        const ChunkProcessor processor(
            std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}), item.totalSamples);
        EXPECT_EQ(processor.regularChunkStarts(206080), item.expected) << item.totalSamples;
    }
    // A stride of 0 could never advance, so the result is the first start alone.
    EXPECT_EQ(processorOver(std::vector<float>(5000)).regularChunkStarts(0),
              (std::vector<Decision>{{0, false}}));
}

TEST(ChunkProcessorLayoutTest, EnergyIsTheMeanSquareOfTheClippedWindow) {
    std::vector<float> samples(4000, 0.5F);
    std::fill(samples.begin(), samples.begin() + 1000, 0.0F);
    const ChunkProcessor processor = processorOver(samples);
    // The second argument is the reach to each side, not the full width: this window is [1500,
    // 2500), all at 0.5, so the mean square is 0.25.
    EXPECT_FLOAT_EQ(processor.boundaryEnergyScore(2000, 500), 0.25F);
    // [0, 1500): 1,000 silent samples and 500 at 0.5.
    EXPECT_FLOAT_EQ(processor.boundaryEnergyScore(200, 1300), 0.25F * 500.0F / 1500.0F);
    // [3500, 4000): the window stops at the end of the recording.
    EXPECT_FLOAT_EQ(processor.boundaryEnergyScore(3900, 400), 0.25F);
    // The window [7720, 10280) lies wholly past the 4,000 samples. An empty window scores 0
    // instead of dividing by zero, and the zero reach on the next line does the same.
    EXPECT_EQ(processor.boundaryEnergyScore(9000, 1280), 0.0F);
    EXPECT_EQ(processor.boundaryEnergyScore(2000, 0), 0.0F);
}

TEST(ChunkProcessorLayoutTest, WarmupIsSkippedOnlyAfter200MillisecondsOfQuiet) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::int64_t start;
        bool expected;
    };
    // 200 ms are 3,200 samples. The first recording turns loud exactly there and needs no warm-up;
    // the second turns loud 100 samples earlier, which is enough to need it.
    std::vector<float> quietThenLoud(10000, 0.0F);
    std::fill(quietThenLoud.begin() + 3200, quietThenLoud.end(), 0.5F);
    std::vector<float> quietThenLoudSooner(10000, 0.0F);
    std::fill(quietThenLoudSooner.begin() + 3100, quietThenLoudSooner.end(), 0.5F);
    // The true and false rows near the end show that quiet counts only when a full 200 ms of it is
    // there: 2,400 remaining silent samples still ask for the warm-up, 3,200 do not. A start at or
    // past the end has no samples to judge and also gives true. The levels 0.0031 and 0.0029
    // enclose the quiet threshold from both sides.
    const std::vector<Case> cases = {
        {"silence", std::vector<float>(10000, 0.0F), 0, false},
        {"tone", toneWithGaps(10000, {}), 0, true},
        {"200 ms of quiet before the tone", quietThenLoud, 0, false},
        {"the tone inside the first 200 ms", quietThenLoudSooner, 0, true},
        {"just above the quiet threshold", std::vector<float>(10000, 0.0031F), 0, true},
        {"just below the quiet threshold", std::vector<float>(10000, 0.0029F), 0, false},
        {"150 ms of silence before the end", std::vector<float>(10000, 0.0F), 10000 - 2400, true},
        {"exactly 200 ms of silence before the end", std::vector<float>(10000, 0.0F), 10000 - 3200,
         false},
        {"at the end", std::vector<float>(10000, 0.0F), 10000, true},
        {"past the end", std::vector<float>(10000, 0.0F), 20000, true},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(processorOver(item.samples).shouldUseWarmupPrefix(item.start), item.expected)
            << item.name;
    }
}

TEST(ChunkProcessorLayoutTest, SilenceAlignedStartsMoveIntoPauses) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        bool canUseWarmupPrefix;
        std::vector<Decision> expected;
    };
    // 300 ms gaps near the first two regular starts (207,360 and 414,720).
    const std::vector<float> twoGaps = toneWithGaps(500000, {{180000, 184800}, {400000, 404800}});
    // A first gap that leaves more than 200 ms of silence after its quietest frame.
    const std::vector<float> longQuietAfterStart =
        toneWithGaps(500000, {{180480, 185280}, {400000, 404800}});
    // As twoGaps, and quiet where the first moved chunk would end (413,440).
    const std::vector<float> quietMovedSeam =
        toneWithGaps(500000, {{180000, 184800}, {400000, 404800}, {411500, 415500}});
    // Mean square 0.04 in the stretch against 0.25 around it: quieter than its surroundings, but
    // far from silent.
    std::vector<float> quieterStretch(300000, 0.5F);
    std::fill(quieterStretch.begin() + 200000, quieterStretch.begin() + 206000, 0.2F);
    // A candidate is scored over 1,280 samples to each side. In twoGaps, 180480 would reach back
    // to 179200, into the tone, while 181760 covers [180480, 183040), all silent, and so comes
    // first. From there the gap lasts 3,040 more samples, short of 3,200, so a warm-up is wanted;
    // in longQuietAfterStart it lasts 3,520 and none is. In full silence the earliest candidate
    // wins, 50 frames before the regular start: 207360 - 64000 = 143360. In quieterStretch, 202240
    // is the first frame whose window [200960, 203520) lies inside the stretch.
    const std::vector<Case> cases = {
        {"the first silent frame of each gap",
         twoGaps,
         false,
         {{0, false}, {181760, false}, {401920, false}}},
        {"a start with tone after it keeps the regular start when both ends are loud",
         twoGaps,
         true,
         {{0, false}, {207360, false}, {401920, true}}},
        {"a moved start whose chunk ends in quiet keeps the move and the warm-up",
         quietMovedSeam,
         true,
         {{0, false}, {181760, true}, {401920, true}}},
        {"a start followed by 200 ms of quiet needs no warm-up",
         longQuietAfterStart,
         true,
         {{0, false}, {181760, false}, {401920, true}}},
        {"silence everywhere: the earliest frame of the wide search",
         std::vector<float>(500000, 0.0F),
         true,
         {{0, false}, {143360, false}, {350720, false}}},
        {"a stretch only somewhat quieter is found by the narrow search",
         quieterStretch,
         true,
         {{0, false}, {202240, false}}},
        {"no quieter stretch: the regular start",
         std::vector<float>(300000, 0.5F),
         true,
         {{0, false}, {207360, false}}},
        {"a recording no longer than a stride",
         std::vector<float>(207360, 0.5F),
         true,
         {{0, false}}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(processorOver(item.samples)
                      .silenceAlignedChunkStarts(recognizerChunk, recognizerStride,
                                                 item.canUseWarmupPrefix),
                  item.expected)
            << item.name;
    }
}

TEST(ChunkProcessorLayoutTest, SilenceAlignedStartsNeverMoveBackwards) {
    // Chunks too short to leave room after the previous start: every start
    // becomes the previous one plus the stride.
    const ChunkProcessor processor = processorOver(std::vector<float>(10000, 0.0F));
    // The recording is silent, so an unrestricted search would prefer earlier frames. The starts
    // advance by 2,560 regardless, and end at 7,680 because 10,240 is past the 10,000 samples.
    EXPECT_EQ(processor.silenceAlignedChunkStarts(7680, 2560, false),
              (std::vector<Decision>{{0, false}, {2560, false}, {5120, false}, {7680, false}}));
}

TEST(ChunkProcessorLayoutTest, StartSearchReadsOnlyShortWindows) {
    const auto source = std::make_shared<ObservedSampleSource>(
        toneWithGaps(1000000, {{180000, 184800}, {400000, 404800}}));
    const ChunkProcessor processor(source, source->sampleCount());
    const std::vector<Decision> starts =
        processor.silenceAlignedChunkStarts(recognizerChunk, recognizerStride, true);
    // 1,000,000 samples hold the start at 0 and four more, near 207360, 414720, 622080 and 829440.
    // The first needs no search, hence the factor 4 in the limit on reads below.
    EXPECT_EQ(starts.size(), 5U);
    // 2,560 samples are one energy window, 1,280 to each side. A larger read would mean that the
    // search loads longer parts of the recording.
    EXPECT_LE(source->largestRead(), 2560);
    // At most 101 + 13 windows, two boundary checks and ten warm-up blocks per chunk.
    EXPECT_LE(source->reads(), 4 * (101 + 13 + 2 + 10));
}

// The exception has to reach the caller. If a failed read were taken for silence, starts would be
// placed at positions that were never examined.
TEST(ChunkProcessorLayoutTest, AFailedReadFailsTheWholeOperation) {
    const auto source =
        std::make_shared<ObservedSampleSource>(std::vector<float>(500000, 0.0F), true);
    const ChunkProcessor processor(source, source->sampleCount());
    EXPECT_THROW(processor.silenceAlignedChunkStarts(recognizerChunk, recognizerStride, true),
                 std::runtime_error);
    EXPECT_THROW(processor.shouldUseWarmupPrefix(0), std::runtime_error);
    EXPECT_THROW(processor.boundaryEnergyScore(1280, 1280), std::runtime_error);
    // Regular starts read nothing.
    EXPECT_EQ(processor.regularChunkStarts(recognizerStride).size(), 3U);
}

TEST(ChunkProcessorLayoutTest, ANullSourceIsRefused) {
    // The constructor itself throws, so the null pointer is reported before any method could use
    // it.
    EXPECT_THROW(ChunkProcessor(nullptr, 10), std::invalid_argument);
}

} // namespace chunkProcessorLayoutTests
} // namespace
} // namespace kestrune
