/*
 * Checks the steps that turn clustering output into speakers: choosing training embeddings,
 * computing centroids, assigning each embedding to a centroid, and laying the assignments out per
 * chunk and for the public result. The inputs are tiny vectors whose results can be worked out by
 * hand. Much of the attention goes to fallbacks and odd input, such as NaN values, empty lists and
 * lists of different lengths, where the functions return a defined value instead of failing.
 */
#include "Kestrune/Diarizer/Offline/Pipeline/OfflineSpeakerAssignment.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Derives the other fields from the two indices, so expected values can be read off a call: chunk
// 3 and speaker 2 give the times 3.0 to 3.5 and a rho128 of {2.0}.
TimedEmbedding timed(std::int64_t chunk, std::int64_t speaker, std::vector<float> values) {
    TimedEmbedding embedding;
    embedding.chunkIndex = chunk;
    embedding.speakerIndex = speaker;
    embedding.startTime = static_cast<double>(chunk);
    embedding.endTime = static_cast<double>(chunk) + 0.5;
    embedding.embedding256 = std::move(values);
    embedding.rho128 = {static_cast<double>(speaker)};
    return embedding;
}

// The result holds indices into the input, not embeddings. A single NaN value excludes index 1,
// while the empty vector at index 2 stays because it contains nothing that is not finite.
TEST(OfflineSpeakerAssignmentTests, TrainingKeepsFiniteEmbeddingsOrAllWhenNoneIs) {
    const float bad = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(OfflineSpeakerAssignment::selectTrainingEmbeddings(
                  {timed(0, 0, {1, 2}), timed(1, 0, {1, bad}), timed(2, 0, {}), timed(3, 0, {3})}),
              (std::vector<std::size_t>{0, 2, 3}));
    // With no finite embedding at all, every index is returned, so later steps still have
    // something to work on.
    EXPECT_EQ(
        OfflineSpeakerAssignment::selectTrainingEmbeddings(
            {timed(0, 0, {bad}), timed(1, 0, {inf}), timed(2, 0, {-inf}), timed(3, 0, {bad})}),
        (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(OfflineSpeakerAssignment::selectTrainingEmbeddings({}).empty());
}

// A centroid is the mean of the training vectors weighted by one gamma column, computed only for
// speakers whose pi is large enough. The cluster labels passed last have no influence here.
TEST(OfflineSpeakerAssignmentTests, CentroidsFollowTheActiveVBxSpeakers) {
    const OfflineSpeakerAssignment::Vectors training = {{1, 0}, {0, 1}, {2, 2}};
    VBxOutput vbx;
    // The 5e-8 of speaker 1 is too small to be active, so its column of 0.5 is ignored and two
    // centroids come out instead of three.
    vbx.pi = {0.6, 5e-8, 0.4};
    vbx.gamma = {{1.0, 0.5, 0.0}, {0.0, 0.5, 1.0}, {1.0, 0.5, 1.0}};
    // Speaker 0: (1·[1,0] + 1·[2,2]) / 2; speaker 2: ([0,1] + [2,2]) / 2.
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, vbx, {0, 1, 0}),
              (OfflineSpeakerAssignment::Vectors{{1.5, 1.0}, {1.0, 1.5}}));

    // An active speaker without any responsibility gets the zero vector.
    vbx.pi = {0.6, 0.2, nan};
    vbx.gamma = {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, vbx, {0, 1, 0}),
              (OfflineSpeakerAssignment::Vectors{{1.0, 1.0}, {0.0, 0.0}}));
}

// Walks down the sources one at a time: ready centroids of an adjusted output, then pi and gamma,
// then the means of the cluster labels. Each step takes away what the step before relied on.
TEST(OfflineSpeakerAssignmentTests, CentroidsFallBackInTheirOrder) {
    const OfflineSpeakerAssignment::Vectors training = {{1, 0}, {0, 4}, {3, 0}};
    VBxOutput adjusted;
    adjusted.wasAdjusted = true;
    // Values that cannot be averages of the training vectors, so a match proves they were passed
    // through untouched although pi and gamma are usable.
    adjusted.centroids = {{9, 9}, {8, 8}};
    adjusted.pi = {1.0};
    adjusted.gamma = {{1}, {1}, {1}};
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, adjusted, {0, 0, 0}),
              adjusted.centroids);
    adjusted.centroids.clear();
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, adjusted, {0, 0, 0}),
              (OfflineSpeakerAssignment::Vectors{{4.0 / 3.0, 4.0 / 3.0}}));

    // Labels 3, 1, 3: label 1 first, then the mean of the two labelled 3.
    const OfflineSpeakerAssignment::Vectors labelMeans = {{0, 4}, {2, 0}};
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, VBxOutput{}, {3, 1, 3}),
              labelMeans);
    VBxOutput inactive;
    // Both weights are too small to be active, so filled pi and gamma lead to the same label means
    // as an empty output.
    inactive.pi = {1e-7, 0};
    inactive.gamma = {{1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroids(training, inactive, {3, 1, 3}),
              labelMeans);
    // Gaps between labels produce no empty rows: labels 0, 2 and 5 give three centroids, not six.
    EXPECT_EQ(OfflineSpeakerAssignment::computeCentroidsFromClusters(training, {0, 2, 5}).size(),
              3u);
    // Two labels for three vectors cannot be matched up, so nothing is returned instead of a
    // partial result.
    EXPECT_TRUE(OfflineSpeakerAssignment::computeCentroidsFromClusters(training, {0, 1}).empty());
    EXPECT_TRUE(OfflineSpeakerAssignment::computeCentroids({}, adjusted, {}).empty());

    EXPECT_EQ(OfflineSpeakerAssignment::computeFallbackCentroids(training),
              (OfflineSpeakerAssignment::Vectors{{4.0 / 3.0, 4.0 / 3.0}}));
    EXPECT_TRUE(OfflineSpeakerAssignment::computeFallbackCentroids({}).empty());
}

// The score is the cosine similarity, and a later centroid wins only with a strictly higher score.
// In the first case [10,1] scores about 0.995 against [1,0] and 0.1 against [0,100], although the
// second centroid is far longer. In the length case the matching centroid scores -1, so the 0 of
// the mismatched one wins.
TEST(OfflineSpeakerAssignmentTests, AssignmentPicksTheMostSimilarCentroid) {
    struct Case {
        const char* name;
        OfflineSpeakerAssignment::Vectors embeddings;
        OfflineSpeakerAssignment::Vectors centroids;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"by direction, not length", {{10, 1}, {0.1, 3}}, {{1, 0}, {0, 100}}, {0, 1}},
        {"a tie keeps the lower index", {{1, 1}}, {{2, 0}, {0, 2}}, {0}},
        {"a zero embedding goes to 0", {{0, 0}}, {{0, 1}, {1, 0}}, {0}},
        {"a NaN centroid never wins", {{1, 0}}, {{nan, 0}, {0, 1}}, {1}},
        {"one centroid", {{1, 0}, {-1, 0}}, {{0, 1}}, {0, 0}},
        {"no centroids", {{1, 0}, {0, 1}}, {}, {0, 0}},
        {"another length scores 0", {{-1, 0}}, {{1, 0}, {1, 0, 0}}, {1}},
        {"no embeddings", {}, {{1, 0}}, {}},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure, since all cases share this one line.
        EXPECT_EQ(OfflineSpeakerAssignment::assignEmbeddings(c.embeddings, c.centroids), c.expected)
            << c.name;
    }
}

// Rows are chunks and columns are local speakers. An assignment is entered only if its slot lies
// inside the shape and its value is a valid centroid index, here 0 or 1.
TEST(OfflineSpeakerAssignmentTests, ChunkTableHoldsAssignedSlotsAndMinusTwoElsewhere) {
    SegmentationOutput segmentation;
    segmentation.numChunks = 2;
    segmentation.numSpeakers = 3;
    const std::vector<TimedEmbedding> embeddings = {
        timed(0, 0, {}), timed(0, 2, {}), timed(1, 1, {}), timed(2, 0, {}),
        timed(1, 3, {}), timed(1, 0, {}), timed(0, 0, {}), timed(1, 2, {}),
    };
    // Seven assignments for eight embeddings, so the last embedding has no partner and its slot
    // keeps -2.
    const auto table = OfflineSpeakerAssignment::buildChunkAssignments(segmentation, embeddings,
                                                                       {0, 1, 1, 0, 0, -1, 1}, 2);
    // (2, 0) and (1, 3) lie outside the shape, -1 is no centroid, the later
    // (0, 0) wins and (1, 2) has no assignment.
    EXPECT_EQ(table, (std::vector<std::vector<std::int64_t>>{{1, -2, 1}, {-2, 1, -2}}));
    // The three 5s are beyond the two centroids and the other embeddings have no assignment, so
    // nothing at all is entered.
    const auto tooFew =
        OfflineSpeakerAssignment::buildChunkAssignments(segmentation, embeddings, {5, 5, 5}, 2);
    EXPECT_EQ(tooFew, (std::vector<std::vector<std::int64_t>>{{-2, -2, -2}, {-2, -2, -2}}));
}

// Assignments count from 0 and ids from 1, so assignment 2 becomes S3 even though no embedding
// belongs to S2. The local speaker index is carried over unchanged.
TEST(OfflineSpeakerAssignmentTests, PublicChunkEmbeddingsCarrySpeakerIds) {
    const auto installation = RecordingLogSink::install();
    const AppLogger logger("OfflineDiarizer");
    const std::vector<TimedEmbedding> embeddings = {timed(0, 1, {0.5f}), timed(3, 2, {0.25f})};
    const std::vector<ChunkEmbedding> chunks =
        OfflineSpeakerAssignment::buildPublicChunkEmbeddings(embeddings, {0, 2}, logger);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (ChunkEmbedding{"S1", 0, 1, 0.0, 0.5, {0.5f}, {1.0}}));
    EXPECT_EQ(chunks[1], (ChunkEmbedding{"S3", 3, 2, 3.0, 3.5, {0.25f}, {2.0}}));
    // Matching counts must log nothing, which also ensures that the exact list compared below
    // holds the mismatch message alone.
    EXPECT_TRUE(installation.sink().messages("OfflineDiarizer").empty());

    // One assignment for two embeddings yields an empty list and a warning, not an exception and
    // not a shortened list.
    EXPECT_TRUE(
        OfflineSpeakerAssignment::buildPublicChunkEmbeddings(embeddings, {0}, logger).empty());
    EXPECT_EQ(
        installation.sink().messages("OfflineDiarizer"),
        (std::vector<std::string>{"buildPublicChunkEmbeddings: timedEmbeddings.count (2) "
                                  "!= assignments.count (1); chunkEmbeddings will be empty"}));
}

} // namespace
} // namespace kestrune::test
