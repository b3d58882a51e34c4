#include "Kestrune/Diarizer/Offline/Clustering/AHCClustering.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using Embeddings = std::vector<std::vector<double>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AHCClusteringTests, DegenerateInputsNeedNoLinkage) {
    const AHCClustering clustering;
    EXPECT_TRUE(clustering.cluster({}, 0.6).empty());
    EXPECT_THAT(clustering.cluster({{1, 0}}, 0.6), ElementsAre(0));
    EXPECT_THAT(clustering.cluster({{}, {}, {}}, 0.6), ElementsAre(0, 0, 0));
}

TEST(AHCClusteringTests, CutsAtTheDistanceOfTheCosineThreshold) {
    const AHCClustering clustering;
    // Cosine 0.9: distance √0.2 is below √0.8, the cut of 0.6.
    const Embeddings similar{{1, 0}, {0.9, std::sqrt(1 - 0.81)}};
    EXPECT_THAT(clustering.cluster(similar, 0.6), ElementsAre(0, 0));
    EXPECT_THAT(clustering.cluster({{1, 0}, {0, 3}}, 0.6), ElementsAre(0, 1));
    // Scale does not matter: the rows are normalised first.
    EXPECT_THAT(clustering.cluster({{10, 0}, {0.09, 0.01 * std::sqrt(19.0)}}, 0.6),
                ElementsAre(0, 0));
}

TEST(AHCClusteringTests, NumbersClustersByFirstAppearance) {
    const AHCClustering clustering;
    const Embeddings embeddings{{1, 0, 0}, {0, 1, 0}, {0.99, 0.01, 0}, {0, 0.98, 0.02}, {0, 0, 1}};
    EXPECT_THAT(clustering.cluster(embeddings, 0.6), ElementsAre(0, 1, 0, 1, 2));
}

TEST(AHCClusteringTests, ThresholdToDistance) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    EXPECT_NEAR(clustering.convertThresholdToDistance(0.6), std::sqrt(0.8), 1e-15);
    EXPECT_EQ(clustering.convertThresholdToDistance(1.0), 0.0);
    EXPECT_EQ(clustering.convertThresholdToDistance(-1.0), 2.0);
    EXPECT_EQ(clustering.convertThresholdToDistance(-3.0), 2.0);
    EXPECT_EQ(clustering.convertThresholdToDistance(nan), std::numeric_limits<double>::infinity());
    EXPECT_EQ(clustering.convertThresholdToDistance(1.5), 0.0);
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("Clustering threshold -3.0 outside cosine range; clamping to [-1, 1]",
                            "Clustering threshold 1.5 outside cosine range; clamping to [-1, 1]"));
}

TEST(AHCClusteringTests, ThresholdsOutsideTheCosineRange) {
    const AHCClustering clustering;
    const Embeddings embeddings{{1, 0}, {2, 0}, {1, 0.01}, {0, 1}};
    // Above 1: only vectors pointing exactly the same way share a label.
    EXPECT_THAT(clustering.cluster(embeddings, 1.5), ElementsAre(0, 0, 1, 2));
    // NaN: one cluster.
    EXPECT_THAT(clustering.cluster(embeddings, nan), ElementsAre(0, 0, 0, 0));
}

TEST(AHCClusteringTests, CoreFailuresGiveOneClusterPerEmbedding) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    EXPECT_THAT(clustering.cluster({{1, 0}, {nan, 1}, {1, 0}}, 0.6), ElementsAre(0, 1, 2));
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("fastcluster failed with status 5"));
}

TEST(AHCClusteringTests, RefusesEmbeddingsOfDifferingLengths) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    EXPECT_THAT(clustering.cluster({{1, 0}, {1, 0, 0}, {1, 0}}, 0.6), ElementsAre(0, 1, 2));
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("Embedding 1 has 3 values, expected 2; one cluster per embedding"));
}

TEST(AHCClusteringTests, ZeroVectorsStayAtTheOrigin) {
    const AHCClustering clustering;
    // Two zero rows coincide; a unit row is 1 away from them, within √2.
    EXPECT_THAT(clustering.cluster({{0, 0}, {0, 0}, {0, 1}}, 0.9), ElementsAre(0, 0, 1));
}

// Linkage rows: left, right, height, size.
TEST(AHCClusteringTests, TheFirstNodeWithinTheCutTakesItsWholeSubtree) {
    // Node 4 = {0, 1} at 0.5; node 5 = {2, 4} at 0.3 (an inversion); root 6 =
    // {3, 5} at 2.
    const std::vector<double> linkage{0, 1, 0.5, 2, 2, 4, 0.3, 3, 3, 5, 2.0, 4};
    // The root is above the cut; node 5 (right) is labelled first and takes
    // points 0, 1 and 2 although node 4 inside it merged above 0.4.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 4, 0.4), ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 4, 2.0), ElementsAre(0, 0, 0, 0));
    // Below every height: points in traversal order, right child first.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 4, 0.1), ElementsAre(1, 0, 2, 3));
    EXPECT_THAT(AHCClustering::remapClusterIds(std::vector<std::int64_t>{3, 2, 1, 0, 2}),
                ElementsAre(0, 1, 2, 3, 1));
}

TEST(AHCClusteringTests, MalformedLinkageLabelsEveryPointOnce) {
    // Child ids out of range and missing rows: points the tree never reaches
    // get labels after the others, in point order.
    const std::vector<double> linkage{0, 99, 0.1, 2, -1, nan, 5.0, 3};
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 3, 1.0), ElementsAre(0, 1, 2));
    EXPECT_TRUE(AHCClustering::assignmentsFromDendrogram({}, 0, 1.0).empty());
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram({}, 1, 1.0), ElementsAre(0));
}

} // namespace
} // namespace kestrune
