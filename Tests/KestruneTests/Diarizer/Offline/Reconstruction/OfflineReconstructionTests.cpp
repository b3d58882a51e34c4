/*
 * Feeds hand-made speaker activity, one frame matrix per window, into the reconstruction and
 * compares the resulting segments. Helpers build silent windows, switch local speakers on for
 * ranges of frames and reduce segments to speaker, times and quality. A label table maps each
 * window's local speakers to clusters, with -2 for none, and cluster 0 appears as S1. The expected
 * values pin down gap merging, minimum length, overlap trimming, rounding of speaker counts and
 * the averaging of speaker embeddings.
 */
#include "Kestrune/Diarizer/Offline/Reconstruction/OfflineReconstruction.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Labels = std::vector<std::vector<std::int64_t>>;
using Centroids = std::vector<std::vector<double>>;

// Windows of `frames` frames and `speakers` silent local speakers.
SegmentationOutput silence(std::vector<double> offsets, std::int64_t frames, std::int64_t speakers,
                           double frameDuration = 0.01) {
    SegmentationOutput output;
    // Has to be read before the offsets are moved away below; afterwards the size is taken from
    // the output's own copy.
    output.numChunks = static_cast<std::int64_t>(offsets.size());
    output.numFrames = frames;
    output.numSpeakers = speakers;
    output.frameDuration = frameDuration;
    output.chunkOffsets = std::move(offsets);
    output.speakerWeights.assign(
        output.chunkOffsets.size(),
        FrameMatrix(static_cast<std::size_t>(frames), static_cast<std::size_t>(speakers)));
    return output;
}

// Sets local speaker `speaker` of window `chunk` to `value` on frames [from, to).
void activate(SegmentationOutput& output, std::size_t chunk, std::size_t speaker, std::size_t from,
              std::size_t to, float value = 1) {
    // The end frame is excluded, so 0 to 150 at 0.01 s per frame means speech from 0 to 1.5 s.
    for (std::size_t f = from; f < to; ++f) {
        output.speakerWeights[chunk][f][speaker] = value;
    }
}

// A segment without its embedding, which keeps the expected lists short. Equality compares the
// floats exactly, so tests with rounded times or scores use tolerant checks instead.
struct Span {
    std::string speaker;
    float start;
    float end;
    float quality;

    friend bool operator==(const Span&, const Span&) = default;
    // Lets GoogleTest print a readable span when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Span& span) {
        return out << span.speaker << " " << span.start << "–" << span.end << " q" << span.quality;
    }
};

std::vector<Span> spans(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<Span> result;
    for (const TimedSpeakerSegment& segment : segments) {
        result.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds,
                          segment.qualityScore});
    }
    return result;
}

// By default a stretch of time belongs to one segment only. Tests that need simultaneous speakers
// in the result switch that off here.
OfflineDiarizerConfig overlapsKept() {
    OfflineDiarizerConfig config;
    config.postProcessing.exclusiveSegments = false;
    return config;
}

const Centroids twoCentroids{{1, 0}, {0, 1}};

// Each input is the valid one with a single field broken, so the empty result can only come from
// that field. It must be returned without any log line.
TEST(OfflineReconstructionTests, NothingToReconstruct) {
    const auto installation = test::RecordingLogSink::install();
    const OfflineReconstruction reconstruction(OfflineDiarizerConfig{});
    SegmentationOutput output = silence({0}, 100, 1);
    // A full second of speech, long enough to become a segment if the frame duration and the
    // counts were usable.
    activate(output, 0, 0, 0, 100);
    for (const double frameDuration : {0.0, -0.01, std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()}) {
        SegmentationOutput broken = output;
        broken.frameDuration = frameDuration;
        EXPECT_THAT(reconstruction.buildSegments(broken, {{0}}, {{1}}), IsEmpty());
    }
    SegmentationOutput noWindows = output;
    noWindows.numChunks = 0;
    EXPECT_THAT(reconstruction.buildSegments(noWindows, {{0}}, {{1}}), IsEmpty());
    SegmentationOutput noFrames = output;
    noFrames.numFrames = 0;
    EXPECT_THAT(reconstruction.buildSegments(noFrames, {{0}}, {{1}}), IsEmpty());
    EXPECT_THAT(installation.sink().messages("OfflineReconstruction"), IsEmpty());
}

TEST(OfflineReconstructionTests, OneSpeakerInOneWindow) {
    const auto installation = test::RecordingLogSink::install();
    const OfflineReconstruction reconstruction(OfflineDiarizerConfig{});
    // A power of two is exact in binary, so the times can be compared exactly: 200 frames last
    // 3.125 s, and with the window offset of 2 s the segment ends at 5.125.
    constexpr double fd = 1.0 / 64;
    SegmentationOutput output = silence({2.0}, 400, 2, fd);
    activate(output, 0, 0, 0, 200);
    // The second local speaker is silent and has no cluster. The one centroid reappears as the
    // segment's embedding, converted to float.
    const std::vector<TimedSpeakerSegment> segments =
        reconstruction.buildSegments(output, {{0, -2}}, {{0.25, -1.5, 1e-3}});
    EXPECT_THAT(spans(segments), ElementsAre(Span{"S1", 2.0f, 5.125f, 1.0f}));
    EXPECT_EQ(segments[0].embedding, (std::vector<float>{0.25f, -1.5f, 1e-3f}));
    // The 400 frames of the window split into 200 without a speaker and 200 with one; the 2 s
    // before the window are not counted.
    EXPECT_THAT(installation.sink().messages("OfflineReconstruction"),
                ElementsAre("Speaker-count histogram 0:200, 1:200"));
}

// Eight silent frames, 0.08 s, are bridged into one segment whose quality stays 1, while 15
// frames, 0.15 s, keep the runs apart. All runs last longer than a second, so the minimum length
// does not interfere.
TEST(OfflineReconstructionTests, MergesRunsAcrossShortGaps) {
    const OfflineReconstruction reconstruction(OfflineDiarizerConfig{});
    SegmentationOutput close = silence({0}, 400, 1);
    activate(close, 0, 0, 0, 150);
    activate(close, 0, 0, 158, 300);
    EXPECT_THAT(spans(reconstruction.buildSegments(close, {{0}}, {{1}})),
                ElementsAre(Span{"S1", 0, 3.0f, 1}));
    SegmentationOutput apart = silence({0}, 400, 1);
    activate(apart, 0, 0, 0, 150);
    activate(apart, 0, 0, 165, 300);
    EXPECT_THAT(spans(reconstruction.buildSegments(apart, {{0}}, {{1}})),
                ElementsAre(Span{"S1", 0, 1.5f, 1}, Span{"S1", 1.65f, 3.0f, 1}));
}

// Exactly 100 frames, 1.00 s, is kept and 90 frames, 0.90 s, is dropped, so the limit itself still
// counts as long enough.
TEST(OfflineReconstructionTests, DropsSegmentsShorterThanASecond) {
    const OfflineReconstruction reconstruction(OfflineDiarizerConfig{});
    SegmentationOutput output = silence({0}, 400, 2);
    activate(output, 0, 0, 0, 100);
    activate(output, 0, 1, 200, 290);
    EXPECT_THAT(spans(reconstruction.buildSegments(output, {{0, 1}}, twoCentroids)),
                ElementsAre(Span{"S1", 0, 1.0f, 1}));
}

// The later segment loses the shared part, and its quality shrinks with its length: S2 spans 3 to
// 6 s, keeps 4 to 6 s, and its score goes from 1 to 2/3.
TEST(OfflineReconstructionTests, OverlapsGoToTheEarlierSegment) {
    const OfflineReconstruction reconstruction(OfflineDiarizerConfig{});
    SegmentationOutput longer = silence({0}, 600, 2);
    activate(longer, 0, 0, 0, 400);
    activate(longer, 0, 1, 300, 600);
    const std::vector<Span> trimmed =
        spans(reconstruction.buildSegments(longer, {{0, 1}}, twoCentroids));
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0], (Span{"S1", 0, 4.0f, 1}));
    EXPECT_EQ(trimmed[1].speaker, "S2");
    // Tolerant comparison, because the trimmed times and the scaled score may carry rounding.
    EXPECT_FLOAT_EQ(trimmed[1].start, 4.0f);
    EXPECT_FLOAT_EQ(trimmed[1].end, 6.0f);
    EXPECT_FLOAT_EQ(trimmed[1].quality, 2.0f / 3);

    SegmentationOutput shorter = silence({0}, 600, 2);
    activate(shorter, 0, 0, 0, 400);
    // S2 spans 3 to 4.5 s. After trimming only 0.5 s is left, which is below the minimum length,
    // so the segment disappears although it was long enough before.
    activate(shorter, 0, 1, 300, 450);
    EXPECT_THAT(spans(reconstruction.buildSegments(shorter, {{0, 1}}, twoCentroids)),
                ElementsAre(Span{"S1", 0, 4.0f, 1}));
    // Kept when overlaps are allowed.
    EXPECT_EQ(
        OfflineReconstruction(overlapsKept()).buildSegments(shorter, {{0, 1}}, twoCentroids).size(),
        2u);
}

// The number of speakers in a frame is the rounded sum of the local weights, and that many
// clusters are then chosen by their own sums, with the lower index winning a tie.
TEST(OfflineReconstructionTests, SpeakerCountsRoundHalvesToEvenAndPickClustersBySum) {
    // Five clusters, no local speaker labelled: the frame count alone makes
    // the lowest cluster indices active, each with a score of 0.
    const OfflineReconstruction reconstruction(overlapsKept());
    SegmentationOutput output = silence({0}, 200, 5);
    for (std::size_t s = 0; s < 5; ++s) {
        activate(output, 0, s, 0, 100, 0.5f);
        // Both weights are exact in binary, so the sums are true halves: 5 × 0.5 = 2.5 and 4 ×
        // 0.875 = 3.5. Values such as 0.7 could land beside the half and hide the rounding rule.
        activate(output, 0, s, 100, 200, s < 4 ? 0.875f : 0.0f);
    }
    const Centroids centroids(5, std::vector<double>{1});
    // 2.5 → 2 on the first second, 3.5 → 4 on the second.
    EXPECT_THAT(spans(reconstruction.buildSegments(output, {{-2, -2, -2, -2, -2}}, centroids)),
                ElementsAre(Span{"S1", 0, 2, 0}, Span{"S2", 0, 2, 0}, Span{"S3", 1, 2, 0},
                            Span{"S4", 1, 2, 0}));
    // The count is capped by the local speakers of a window.
    output.numSpeakers = 3;
    EXPECT_EQ(reconstruction.buildSegments(output, {{-2, -2, -2, -2, -2}}, centroids).size(), 3u);
    // A cluster with a sum ranks first: cluster 3 and the lowest of the rest.
    output.numSpeakers = 5;
    // Local speaker 3 now feeds cluster 3, which becomes S4. It is chosen in both seconds and
    // scores the mean of its weights, (0.5 + 0.875) / 2 = 0.6875. One place is left in the first
    // second for S1, and three in the second for S1 to S3.
    EXPECT_THAT(spans(reconstruction.buildSegments(output, {{-2, -2, -2, 3, -2}}, centroids)),
                ElementsAre(Span{"S1", 0, 2, 0}, Span{"S4", 0, 2, 0.6875f}, Span{"S2", 1, 2, 0},
                            Span{"S3", 1, 2, 0}));
}

// The label table has one row for two windows. The missing row is accepted, and its window still
// adds to the speaker count.
TEST(OfflineReconstructionTests, WindowsWithoutLabelsCountSpeakersOnly) {
    const OfflineReconstruction reconstruction(overlapsKept());
    // Window 1 (2 s later) has no labels: it keeps one speaker counted up to
    // 6 s, and with no cluster holding a sum there the lowest index (S1)
    // goes on with a score of 0.
    SegmentationOutput output = silence({0, 2}, 400, 1);
    activate(output, 0, 0, 0, 400);
    activate(output, 1, 0, 0, 400);
    // S1 scores 1 for the first 4 s and 0 for the last 2 s, which gives 4/6. The unlabelled window
    // does not lower the score between 2 and 4 s, where both windows overlap.
    EXPECT_THAT(spans(reconstruction.buildSegments(output, {{0}}, twoCentroids)),
                ElementsAre(Span{"S1", 0, 6, 2.0f / 3}));
    output = silence({0, 2}, 400, 2);
    activate(output, 0, 0, 0, 400);
    activate(output, 1, 0, 0, 400);
    activate(output, 0, 1, 0, 400);
    activate(output, 1, 1, 0, 400);
    // Two speakers are counted throughout, but only S1 has a label. The second place goes to the
    // lowest remaining index, S2, with a score of 0 over the whole 6 s.
    const std::vector<Span> result =
        spans(reconstruction.buildSegments(output, {{0, -2}}, twoCentroids));
    EXPECT_THAT(result, ElementsAre(Span{"S1", 0, 6, 2.0f / 3}, Span{"S2", 0, 6, 0}));
}

// Segments count equally whatever their length: S1 adds up to (2, 2) over three segments, giving
// 2/3, although the last one lasts 6 s and the others 1 s. The first embedding of a speaker sets
// the length the later ones must have.
TEST(OfflineReconstructionTests, SpeakerDatabaseAveragesEmbeddings) {
    const std::vector<TimedSpeakerSegment> segments{{"S1", {1, 0}, 0, 1, 1},
                                                    {"S2", {4}, 1, 2, 1},
                                                    {"S1", {0, 1}, 2, 3, 1},
                                                    {"S1", {1, 1}, 3, 9, 1},
                                                    {"S2", {5, 5}, 4, 5, 1}};
    const std::map<std::string, std::vector<float>> database =
        OfflineReconstruction::buildSpeakerDatabase(segments);
    ASSERT_EQ(database.size(), 2u);
    EXPECT_FLOAT_EQ(database.at("S1")[0], 2.0f / 3);
    EXPECT_FLOAT_EQ(database.at("S1")[1], 2.0f / 3);
    // An embedding of another length is left out.
    EXPECT_EQ(database.at("S2"), (std::vector<float>{4}));
    EXPECT_THAT(OfflineReconstruction::buildSpeakerDatabase({}), IsEmpty());
}

} // namespace
} // namespace kestrune
