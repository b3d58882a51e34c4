/*
 * Checks how long audio is cut into overlapping sample ranges and how the frames computed per
 * range are joined again. The merge cases build small two-entry frames, merge them and read back
 * the first entry of each frame. Their expected boundary values come from the averaging function
 * itself, so they test where frames land, while a separate case pins the averaging against
 * hand-computed probabilities.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcChunkPlan.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace ctcChunkPlanTests {

using Chunk = CtcChunkPlan::Chunk;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();

TEST(CtcChunkPlanTests, ChunksStartAStrideApartAndTheLastEndsWithTheAudio) {
    struct Case {
        std::int64_t samples;
        std::vector<Chunk> chunks;
    };
    // The stride is 240000 - 32000 = 208000. One sample past a full chunk already opens a second
    // one at 208000, while 448000 = 208000 + 240000 fits two chunks exactly and must not start a
    // third.
    const std::vector<Case> cases{
        {0, {}},
        {1, {{0, 1}}},
        {240000, {{0, 240000}}},
        {240001, {{0, 240000}, {208000, 240001}}},
        {448000, {{0, 240000}, {208000, 448000}}},
        {500000, {{0, 240000}, {208000, 448000}, {416000, 500000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(CtcChunkPlan::chunks(c.samples, 240000, 32000), c.chunks);
    }
}

TEST(CtcChunkPlanTests, AnOverlapThatLeavesNoStrideIsRefused) {
    // An overlap equal to the chunk size gives a stride of 0 and a larger one gives -60000, so the
    // start would never move forward. A negative overlap is refused as well, although its stride
    // would be positive.
    for (const std::int64_t overlap : {240000, 300000, -1}) {
        EXPECT_THROW(CtcChunkPlan::chunks(500000, 240000, overlap), ASRError);
    }
}

TEST(CtcChunkPlanTests, AveragingIsTheLogOfTheMeanProbability) {
    // The inputs differ in length on purpose: the result takes the shorter length, so the trailing
    // 1.0 is dropped. Entry 0 is log((0.2 + 0.6) / 2) = log(0.4).
    const std::vector<float> merged = CtcChunkPlan::averaged(
        {std::log(0.2f), std::log(0.5f), negativeInfinity, negativeInfinity, 1.0f},
        {std::log(0.6f), std::log(0.5f), negativeInfinity, std::log(0.4f)});

    ASSERT_EQ(merged.size(), 4u);
    EXPECT_NEAR(merged[0], std::log(0.4f), 1e-6f);
    EXPECT_NEAR(merged[1], std::log(0.5f), 1e-6f);
    // Two impossible entries must stay at negative infinity and not turn into NaN. With only one
    // impossible entry the mean is halved: (0 + 0.4) / 2 = 0.2.
    EXPECT_EQ(merged[2], negativeInfinity);
    EXPECT_NEAR(merged[3], std::log(0.2f), 1e-6f);
}

// The second entry of each frame is a constant 0, which is why expected values are averaged from
// pairs such as {3, 0} and {5, 0}.
CtcLogProbResult chunkResult(std::vector<float> firstEntries, double frameDuration = 0.25) {
    CtcLogProbResult result;
    for (const float entry : firstEntries) {
        result.logProbs.push_back({entry, 0.0f});
    }
    result.frameDuration = frameDuration;
    result.totalFrames = static_cast<std::int64_t>(firstEntries.size());
    return result;
}

std::vector<float> firstEntries(const CtcLogProbResult& result) {
    std::vector<float> entries;
    for (const auto& frame : result.logProbs) {
        entries.push_back(frame[0]);
    }
    return entries;
}

TEST(CtcChunkPlanTests, OverlappingFramesAreAveragedIntoTheTailAndTheRestAppended) {
    // 0.5 s of overlap at 0.25 s per frame: two frames per boundary.
    const std::vector<CtcLogProbResult> results{chunkResult({1, 2, 3, 4}), chunkResult({5, 6, 7}),
                                                chunkResult({8})};
    const CtcLogProbResult merged = CtcChunkPlan::merge(results, 8000, 16000, 123);

    const float tail3 = CtcChunkPlan::averaged({3, 0}, {5, 0})[0];
    const float tail4 = CtcChunkPlan::averaged({4, 0}, {6, 0})[0];
    // 4 frames, plus 3 - 2 from the second chunk, plus 1 - 1 from the third, make 5.
    EXPECT_EQ(merged.totalFrames, 5);
    ASSERT_EQ(firstEntries(merged).size(), 5u);
    EXPECT_EQ(firstEntries(merged)[0], 1.0f);
    EXPECT_EQ(firstEntries(merged)[1], 2.0f);
    EXPECT_EQ(firstEntries(merged)[2], tail3);
    EXPECT_EQ(firstEntries(merged)[3], tail4);
    // The last chunk is shorter than the overlap: it folds into the last
    // frame and adds none.
    EXPECT_EQ(firstEntries(merged)[4], CtcChunkPlan::averaged({7, 0}, {8, 0})[0]);
    EXPECT_EQ(merged.frameDuration, 0.25);
    EXPECT_EQ(merged.audioSamplesUsed, 123);
}

TEST(CtcChunkPlanTests, NoResultsOrNoFrameDurationGiveAnEmptyResult) {
    EXPECT_EQ(CtcChunkPlan::merge({}, 32000, 16000, 10), CtcLogProbResult{});
    // A frame duration of 0 cannot turn the overlap in seconds into a number of frames, so even
    // present frames are discarded.
    const std::vector<CtcLogProbResult> flat{chunkResult({1, 2}, 0.0)};
    EXPECT_EQ(CtcChunkPlan::merge(flat, 32000, 16000, 10), CtcLogProbResult{});
}

TEST(CtcChunkPlanTests, ChunksWithoutFramesAreSkipped) {
    // The empty chunk does not break the chain: the tail frame 2 is averaged with frame 3 of the
    // next chunk that has frames.
    const std::vector<CtcLogProbResult> results{chunkResult({1, 2}), chunkResult({}),
                                                chunkResult({3, 4, 5})};
    const CtcLogProbResult merged = CtcChunkPlan::merge(results, 4000, 16000, 10);
    // One overlapping frame at the boundary.
    EXPECT_THAT(firstEntries(merged),
                ElementsAre(1.0f, CtcChunkPlan::averaged({2, 0}, {3, 0})[0], 4.0f, 5.0f));
}

} // namespace ctcChunkPlanTests
} // namespace
} // namespace kestrune
