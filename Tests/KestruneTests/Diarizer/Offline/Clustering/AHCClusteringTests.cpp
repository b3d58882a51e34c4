/*
 * Follows one clustering run through its stages: a cosine threshold becomes a distance cut, the
 * normalised rows go through centroid linkage, the dendrogram is cut at that distance and the
 * labels are renumbered by first appearance. Most tests go through cluster(), while the static
 * steps assignmentsFromDendrogram and remapClusterIds also get linkages and labels written by
 * hand, so that inversions and broken rows can be tried. Failures inside the run come back as one
 * label per embedding plus a message under "OfflineAHC", which the tests read from a recording
 * sink. The last test compares merges, heights and flat clusters with scipy.
 */
#include "FastClusterWrapper/FastClusterWrapper.h"
#include "Kestrune/Diarizer/Offline/Clustering/AHCClustering.h"
#include "PythonReference.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using DoubleEmbeddings = std::vector<std::vector<double>>;

// Serves as a threshold, as a coordinate and as a child id in the tests below; the expected result
// differs for each use.
constexpr double doubleNan = std::numeric_limits<double>::quiet_NaN();

TEST(AHCClusteringTests, DegenerateInputsNeedNoLinkage) {
    const AHCClustering clustering;
    EXPECT_TRUE(clustering.cluster({}, 0.6).empty());
    EXPECT_THAT(clustering.cluster({{1, 0}}, 0.6), ElementsAre(0));
    // Rows without any values cannot be told apart, so they share label 0 instead of counting as a
    // failure.
    EXPECT_THAT(clustering.cluster({{}, {}, {}}, 0.6), ElementsAre(0, 0, 0));
}

// For unit vectors the distance is √(2 − 2·cosine), so a higher cosine threshold means a smaller
// cut.
TEST(AHCClusteringTests, CutsAtTheDistanceOfTheCosineThreshold) {
    const AHCClustering clustering;
    // Cosine 0.9: distance √0.2 is below √0.8, the cut of 0.6.
    const DoubleEmbeddings similar{{1, 0}, {0.9, std::sqrt(1 - 0.81)}};
    EXPECT_THAT(clustering.cluster(similar, 0.6), ElementsAre(0, 0));
    // Once normalised, perpendicular rows are √2 ≈ 1.414 apart, above the cut of √0.8 ≈ 0.894, so
    // they stay separate.
    EXPECT_THAT(clustering.cluster({{1, 0}, {0, 3}}, 0.6), ElementsAre(0, 1));
    // Scale does not matter: the rows are normalised first.
    EXPECT_THAT(clustering.cluster({{10, 0}, {0.09, 0.01 * std::sqrt(19.0)}}, 0.6),
                ElementsAre(0, 0));
}

TEST(AHCClusteringTests, NumbersClustersByFirstAppearance) {
    const AHCClustering clustering;
    const DoubleEmbeddings embeddings{
        {1, 0, 0}, {0, 1, 0}, {0.99, 0.01, 0}, {0, 0.98, 0.02}, {0, 0, 1}};
    // Rows 0 and 1 open labels 0 and 1, rows 2 and 3 join them as near parallels, and row 4 opens
    // label 2. Whatever order the dendrogram is walked in must not show in these numbers.
    EXPECT_THAT(clustering.cluster(embeddings, 0.6), ElementsAre(0, 1, 0, 1, 2));
}

TEST(AHCClusteringTests, ThresholdToDistance) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    // √(2 − 2 · 0.6) = √0.8. The ends of the range follow from the same formula: 1 gives 0 and −1
    // gives √4 = 2.
    EXPECT_NEAR(clustering.convertThresholdToDistance(0.6), std::sqrt(0.8), 1e-15);
    EXPECT_EQ(clustering.convertThresholdToDistance(1.0), 0.0);
    EXPECT_EQ(clustering.convertThresholdToDistance(-1.0), 2.0);
    // −3 is clamped to −1 first; unclamped, the formula would give √8.
    EXPECT_EQ(clustering.convertThresholdToDistance(-3.0), 2.0);
    // NaN turns into an infinite cut, which every finite merge height passes.
    EXPECT_EQ(clustering.convertThresholdToDistance(doubleNan),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(clustering.convertThresholdToDistance(1.5), 0.0);
    // The list is exact, so it also checks that 0.6, both ends of the range and NaN log nothing.
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("Clustering threshold -3.0 outside cosine range; clamping to [-1, 1]",
                            "Clustering threshold 1.5 outside cosine range; clamping to [-1, 1]"));
}

TEST(AHCClusteringTests, ThresholdsOutsideTheCosineRange) {
    const AHCClustering clustering;
    // Rows 0 and 1 normalise to the same vector, while row 2 ends up about 0.01 away. At threshold
    // 1.5 the cut is 0, and the merge of rows 0 and 1 at height 0 still counts, so a height equal
    // to the cut is inside it.
    const DoubleEmbeddings embeddings{{1, 0}, {2, 0}, {1, 0.01}, {0, 1}};
    // Above 1: only vectors pointing exactly the same way share a label.
    EXPECT_THAT(clustering.cluster(embeddings, 1.5), ElementsAre(0, 0, 1, 2));
    // NaN: one cluster.
    EXPECT_THAT(clustering.cluster(embeddings, doubleNan), ElementsAre(0, 0, 0, 0));
}

TEST(AHCClusteringTests, CoreFailuresGiveOneClusterPerEmbedding) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    // Rows 0 and 2 are identical and would normally share a label. They get different ones because
    // a failed linkage abandons the whole grouping, not just the row holding the NaN.
    EXPECT_THAT(clustering.cluster({{1, 0}, {doubleNan, 1}, {1, 0}}, 0.6), ElementsAre(0, 1, 2));
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("fastcluster failed with status 5"));
}

TEST(AHCClusteringTests, RefusesEmbeddingsOfDifferingLengths) {
    const auto installation = test::RecordingLogSink::install();
    const AHCClustering clustering;
    // The length of row 0 sets what is expected, and the message names the row that departs from
    // it. Equal rows 0 and 2 are kept apart here too, since no linkage is used.
    EXPECT_THAT(clustering.cluster({{1, 0}, {1, 0, 0}, {1, 0}}, 0.6), ElementsAre(0, 1, 2));
    EXPECT_THAT(installation.sink().messages("OfflineAHC"),
                ElementsAre("Embedding 1 has 3 values, expected 2; one cluster per embedding"));
}

// A zero row has norm 0, so dividing by it would yield NaN and the linkage would fail as in
// CoreFailuresGiveOneClusterPerEmbedding. At threshold 0.9 the cut is √0.2 ≈ 0.447, which leaves
// the unit row in a cluster of its own.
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
    // The cut equals the root's height, and the comparison is inclusive, so the root takes all
    // four points.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 4, 2.0), ElementsAre(0, 0, 0, 0));
    // Below every height: points in traversal order, right child first.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 4, 0.1), ElementsAre(1, 0, 2, 3));
    // Raw ids are replaced in order of appearance: 3 becomes 0, 2 becomes 1, 1 becomes 2, 0
    // becomes 3, and the second 2 reuses 1.
    EXPECT_THAT(AHCClustering::remapClusterIds(std::vector<std::int64_t>{3, 2, 1, 0, 2}),
                ElementsAre(0, 1, 2, 3, 1));
}

TEST(AHCClusteringTests, MalformedLinkageLabelsEveryPointOnce) {
    // Child ids out of range and missing rows: points the tree never reaches
    // get labels after the others, in point order.
    const std::vector<double> linkage{0, 99, 0.1, 2, -1, doubleNan, 5.0, 3};
    // The root is the last row, node 4 at height 5.0, above the cut. Neither −1 nor NaN is a
    // usable child, so the walk reaches no point and all three are labelled afterwards.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram(linkage, 3, 1.0), ElementsAre(0, 1, 2));
    EXPECT_TRUE(AHCClustering::assignmentsFromDendrogram({}, 0, 1.0).empty());
    // n points have n − 1 merges, so a single point rightly comes with an empty linkage.
    EXPECT_THAT(AHCClustering::assignmentsFromDendrogram({}, 1, 1.0), ElementsAre(0));
}

// The dendrogram and the flat clusters against scipy on 300 unit vectors
// scattered around six centres.
TEST(AHCClusteringTests, MatchesScipyOnScatteredUnitVectors) {
    // Prints one line per merge with its height, size and sorted members, then one line of flat
    // labels. Members are printed instead of node ids so that the left and right order of children
    // does not matter. The loop that reads the output relies on this layout.
    const std::string script = R"(
import sys
import numpy as np
from scipy.cluster.hierarchy import linkage, fcluster
data = sys.stdin.read().split()
n, d = int(data[0]), int(data[1])
cut = float(data[2])
X = np.array([float(v) for v in data[3:3 + n * d]]).reshape(n, d)
Z = linkage(X, method="centroid")
members = {i: [i] for i in range(n)}
for k, row in enumerate(Z):
    merged = sorted(members[int(row[0])] + members[int(row[1])])
    members[n + k] = merged
    print(repr(float(row[2])), len(merged), ' '.join(map(str, merged)))
print(' '.join(map(str, fcluster(Z, t=cut, criterion="distance"))))
)";
    constexpr std::size_t n = 300, dimension = 24;
    // The seed is fixed, but std::normal_distribution may produce other values under another
    // standard library. That does no harm, because scipy is given the very numbers generated here.
    std::mt19937_64 generator(6);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> centres(6, std::vector<double>(dimension));
    for (std::vector<double>& centre : centres) {
        for (double& value : centre) {
            value = normal(generator);
        }
    }
    std::vector<std::vector<double>> embeddings(n, std::vector<double>(dimension));
    std::vector<double> flat;
    for (std::size_t i = 0; i < n; ++i) {
        double norm = 0;
        for (std::size_t j = 0; j < dimension; ++j) {
            // (i * 7) % 6 equals i % 6, so neighbouring rows come from different centres and each
            // centre gets 50 of the 300 rows.
            embeddings[i][j] = centres[(i * 7) % 6][j] + 0.35 * normal(generator);
            norm += embeddings[i][j] * embeddings[i][j];
        }
        for (double& value : embeddings[i]) {
            // norm holds the squared length, hence the root. flat keeps the same unit vectors row
            // after row, the layout both the script's reshape and the linkage call take.
            value /= std::sqrt(norm);
            flat.push_back(value);
        }
    }
    const double threshold = 0.6;
    const AHCClustering clustering;
    // The script receives the converted distance, so scipy cuts at exactly the height cluster()
    // uses for this threshold.
    const double cut = clustering.convertThresholdToDistance(threshold);
    std::ostringstream input;
    // 17 significant digits let a double survive the trip through text unchanged.
    input << std::setprecision(17) << n << ' ' << dimension << ' ' << cut << '\n';
    for (const double value : flat) {
        input << value << ' ';
    }
    const std::optional<std::string> output = test::runPythonReference(script, input.str());
    if (!output) {
        GTEST_SKIP() << "python3 with scipy is missing; scripts/setup.sh installs it";
    }

    std::vector<double> linkage(4 * (n - 1));
    ASSERT_EQ(fastcluster_compute_centroid_linkage(flat.data(), n, dimension, linkage.data(),
                                                   linkage.size()),
              0);
    // Ids 0 to n − 1 are the points and n + k is the node made by merge k, which gives 2n − 1
    // entries.
    std::vector<std::vector<std::int64_t>> members(2 * n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        members[i] = {static_cast<std::int64_t>(i)};
    }
    std::istringstream reference(*output);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // The vector is never resized in this loop, so this reference stays valid while the
        // children are read. Children have lower ids than n + k and are therefore already filled.
        std::vector<std::int64_t>& merged = members[n + k];
        for (const std::size_t column : {0, 1}) {
            const std::vector<std::int64_t>& child =
                members[static_cast<std::size_t>(linkage[4 * k + column])];
            merged.insert(merged.end(), child.begin(), child.end());
        }
        std::sort(merged.begin(), merged.end());
        double distance = 0;
        std::size_t size = 0;
        reference >> distance >> size;
        std::vector<std::int64_t> expected(size);
        for (std::int64_t& member : expected) {
            reference >> member;
        }
        EXPECT_EQ(merged, expected) << "merge " << k;
        // The heights come from two separate floating-point computations, so the last digits may
        // differ.
        EXPECT_NEAR(linkage[4 * k + 2], distance, 1e-12) << "merge " << k;
    }
    std::vector<std::int64_t> flatClusters(n);
    for (std::int64_t& label : flatClusters) {
        reference >> label;
    }
    const std::vector<std::int64_t> labels = clustering.cluster(embeddings, threshold);
    // scipy numbers flat clusters its own way, from 1 upwards. Remapping by first appearance makes
    // the two labelings comparable.
    EXPECT_EQ(labels, AHCClustering::remapClusterIds(flatClusters));
    // Guards against both sides agreeing on a trivial answer such as one big cluster: the six
    // centres must be recovered.
    EXPECT_EQ(std::set<std::int64_t>(labels.begin(), labels.end()).size(), 6u);
}

} // namespace
} // namespace kestrune
