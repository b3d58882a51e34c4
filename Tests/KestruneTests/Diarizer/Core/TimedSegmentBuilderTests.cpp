#include "Kestrune/Diarizer/Core/TimedSegmentBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double step = 0.016875;

// A builder that keeps segments of any length from speakers with an
// activity of at least one frame.
TimedSegmentBuilder lenientBuilder() {
    return TimedSegmentBuilder{1.0f, 0.0f};
}

// Frames of two speakers: `first[f]` and `second[f]`.
std::vector<std::vector<float>> frames(const std::vector<float>& first,
                                       const std::vector<float>& second) {
    std::vector<std::vector<float>> result;
    for (std::size_t f = 0; f < first.size(); ++f) {
        result.push_back({first[f], second[f]});
    }
    return result;
}

struct Span {
    std::string speaker;
    int startFrame;
    int endFrame;
};

void expectSpans(const std::vector<TimedSpeakerSegment>& segments, const std::vector<Span>& spans,
                 double start = 0) {
    ASSERT_EQ(segments.size(), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(segments[i].speakerId, spans[i].speaker) << i;
        EXPECT_FLOAT_EQ(segments[i].startTimeSeconds, float(start + step * spans[i].startFrame))
            << i;
        EXPECT_FLOAT_EQ(segments[i].endTimeSeconds, float(start + step * spans[i].endFrame)) << i;
    }
}

const std::vector<std::vector<float>> embeddings{std::vector<float>(4, 5.0f),
                                                 std::vector<float>(4, 20.0f)};

TEST(TimedSegmentBuilderTests, CountsActiveFramesPerSpeaker) {
    EXPECT_THAT(TimedSegmentBuilder::calculateSpeakerActivities(
                    {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}}),
                testing::ElementsAre(2, 3, 0));
    EXPECT_TRUE(TimedSegmentBuilder::calculateSpeakerActivities({}).empty());
}

TEST(TimedSegmentBuilderTests, ALowerThresholdHoldsDuringAnotherSpeakersTurn) {
    // Speaker 0 at 0.2 counts only while speaker 1 is above 0.3.
    const auto grid = frames({0.0f, 0.2f, 0.2f, 0.2f, 0.4f, 0.2f, 0.0f},
                             {0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f});
    const std::vector<TimedSpeakerSegment> segments =
        lenientBuilder().createTimedSegments(grid, {}, embeddings, {"1", "2"}, {2, 2});
    expectSpans(segments, {{"1", 2, 5}, {"2", 2, 4}});
}

TEST(TimedSegmentBuilderTests, ANaNValueKeepsTheSpeakersState) {
    const auto grid = frames({0.0f, 1.0f, nan, nan, 0.0f, nan, 1.0f, nan},
                             {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const std::vector<TimedSpeakerSegment> segments = lenientBuilder().createTimedSegments(
        grid, TimedSegmentBuilder::SlidingWindow{10.0}, embeddings, {"1", "2"}, {2, 0});
    // Open from frame 1 through the NaNs, closed at 4; open at 6 to the end.
    expectSpans(segments, {{"1", 1, 4}, {"1", 6, 8}}, 10.0);
}

TEST(TimedSegmentBuilderTests, KeepsOnlySegmentsThatLastAndHaveAnIdAndAnEmbedding) {
    // Speaker 0: 70 frames (1.18 s), then 50 frames (0.84 s).
    std::vector<float> first(200, 0.0f);
    std::fill(first.begin(), first.begin() + 70, 1.0f);
    std::fill(first.begin() + 100, first.begin() + 150, 1.0f);
    const auto grid = frames(first, first);
    const TimedSegmentBuilder builder{10.0f, 1.0f};

    const auto segments = builder.createTimedSegments(grid, {}, embeddings, {"1", ""}, {120, 120});
    expectSpans(segments, {{"1", 0, 70}});
    // 120 active frames over 70 frames, an embedding of length 10.
    EXPECT_FLOAT_EQ(segments[0].qualityScore, 120.0f / 70.0f * 1.0f);

    const auto noEmbedding = builder.createTimedSegments(grid, {}, {}, {"1", "2"}, {120, 120});
    EXPECT_TRUE(noEmbedding.empty());
    const auto tooQuiet =
        builder.createTimedSegments(grid, {}, embeddings, {"1", "2"}, {9.5f, 9.5f});
    EXPECT_TRUE(tooQuiet.empty());
}

TEST(TimedSegmentBuilderTests, SortsByStartKeepingSpeakerOrderOnTies) {
    const auto grid = frames({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 0.0f});
    const std::vector<std::vector<float>> three{embeddings[0], embeddings[1], embeddings[0]};
    std::vector<std::vector<float>> withThird;
    for (const auto& frame : grid) {
        withThird.push_back({frame[0], frame[1], frame[0]});
    }
    const auto segments =
        lenientBuilder().createTimedSegments(withThird, {}, three, {"a", "b", "c"}, {2, 2, 2});
    expectSpans(segments, {{"b", 1, 3}, {"a", 2, 4}, {"c", 2, 4}});
    // A segment open at the end of the chunk counts its frames to the end:
    // 2 active frames over 2, an embedding of length 10.
    EXPECT_FLOAT_EQ(segments[1].qualityScore, 1.0f);
}

} // namespace
} // namespace kestrune
