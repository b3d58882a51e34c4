/*
 * Tests k-means from the random generator upwards: raw draws, bounded draws, the shuffle built on
 * them, the starting centroids taken from the shuffled rows, and finally the iterated labels and
 * centroids. The order matters because a seeded result depends on every draw before it, so a
 * changed generator or shuffle changes the clusters too. Runs with zero iterations expose the
 * starting centroids, and a Python script recomputes the draws with unbounded integers.
 */
#include "Kestrune/Diarizer/Offline/Clustering/KMeansClustering.h"
#include "PythonReference.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using DoubleEmbeddings = std::vector<std::vector<double>>;
using RNG = KMeansClustering::SeededRNG;

// Shuffles 0 … count − 1 with a fresh generator, so the result depends on seed and count alone.
// count must not be negative, since it is cast to an unsigned size.
std::vector<std::int64_t> shuffled(std::uint64_t seed, std::int64_t count) {
    std::vector<std::int64_t> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), std::int64_t{0});
    RNG rng{seed};
    rng.shuffle(values);
    return values;
}

TEST(KMeansClusteringTests, GeneratorAndShuffle) {
    RNG rng{0};
    // Each draw is the new state, state · multiplier + increment. From state 0 the product
    // vanishes and the first draw is the increment itself.
    EXPECT_EQ(rng.next(), 1442695040888963407ULL);
    // The unsigned arithmetic wraps modulo 2^64, as the generator's own state does.
    EXPECT_EQ(rng.next(), 1442695040888963407ULL * 6364136223846793005ULL + 1442695040888963407ULL);
    // NoIterationsKeepTheInitialCentroids and EqualRowsNeverStartAsTwoCentroids build on this
    // order, so a change here moves their starting rows as well.
    EXPECT_THAT(shuffled(0, 5), ElementsAre(0, 1, 3, 2, 4));
    EXPECT_THAT(shuffled(42, 10), ElementsAre(5, 3, 0, 7, 8, 2, 6, 1, 4, 9));
    EXPECT_THAT(shuffled(7, 1), ElementsAre(0));
    EXPECT_THAT(shuffled(7, 0), IsEmpty());
}

// The draws, the bounded draws (with their rejection of low products) and
// the shuffles, recomputed with Python's unbounded integers.
TEST(KMeansClusteringTests, DrawsMatchAnIndependentComputation) {
    // A bounded draw is the high 64 bits of draw · m. Draws whose low 64 bits fall below 2^64 mod
    // m are rejected, or some results would come up more often: for m = 3 the remainder is 1, so
    // only a low half of 0 is drawn again. The five raw draws, the bounded draws and the shuffle
    // share one state, so one extra or missing draw alters everything after it.
    const std::string script = R"(
import sys
M = 2**64
def run(seed, bounds, shuffle_size):
    state = seed
    def draw():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % M
        return state
    def bounded(m):
        p = draw() * m
        if p % M < m:
            t = (M - m) % m
            while p % M < t:
                p = draw() * m
        return p // M
    out = [draw() for _ in range(5)]
    out += [bounded(m) for m in bounds]
    values = list(range(shuffle_size))
    i = 0
    while shuffle_size - i > 1:
        r = bounded(shuffle_size - i)
        values[i], values[i + r] = values[i + r], values[i]
        i += 1
    return out + values
for line in sys.stdin:
    seed, size, *bounds = map(int, line.split())
    print(' '.join(map(str, run(seed, bounds, size))))
)";
    const std::vector<std::uint64_t> seeds{0, 1, 42, 0xFFFFFFFFFFFFFFFFULL, 0x9E3779B97F4A7C15ULL};
    // Bound 1 can only give 0 but still uses up a draw. Powers of two never reject, while 2^63 + 1
    // rejects low halves below 2^63 − 1, almost half of them, and so exercises the retry loop.
    const std::vector<std::uint64_t> bounds{1,
                                            2,
                                            3,
                                            7,
                                            1000,
                                            1ULL << 63,
                                            (1ULL << 63) + 1,
                                            0xFFFFFFFFFFFFFFFFULL,
                                            12345678901234567ULL};
    std::ostringstream input;
    for (const std::uint64_t seed : seeds) {
        // A line holds the seed, the shuffle size and then the bounds, the order in which the
        // script unpacks it. 37 has to match the length of the vector shuffled below.
        input << seed << " 37";
        for (const std::uint64_t bound : bounds) {
            input << ' ' << bound;
        }
        input << '\n';
    }
    const std::optional<std::string> output = test::runPythonReference(script, input.str());
    if (!output) {
        GTEST_SKIP() << "python3 is missing; scripts/setup.sh installs it";
    }
    std::istringstream lines(*output);
    for (const std::uint64_t seed : seeds) {
        std::string line;
        // Reading line by line keeps a mismatch for one seed from shifting the numbers of the
        // next.
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream expected(line);
        // One generator serves the whole line, drawing in the same order as the script: five raw,
        // the bounds, the shuffle.
        RNG rng{seed};
        for (int i = 0; i < 5; ++i) {
            std::uint64_t value = 0;
            expected >> value;
            EXPECT_EQ(rng.next(), value) << seed;
        }
        for (const std::uint64_t bound : bounds) {
            std::uint64_t value = 0;
            expected >> value;
            EXPECT_EQ(rng.next(bound), value) << seed << " " << bound;
        }
        std::vector<std::int64_t> values(37);
        std::iota(values.begin(), values.end(), std::int64_t{0});
        rng.shuffle(values);
        for (const std::int64_t value : values) {
            // If the output runs out, −1 stays in place and matches none of the shuffled values.
            std::int64_t reference = -1;
            expected >> reference;
            EXPECT_EQ(value, reference) << seed;
        }
    }
}

TEST(KMeansClusteringTests, DegenerateRequests) {
    EXPECT_TRUE(KMeansClustering::clusterWithCentroids({}, 2, 100, 0).clusters.empty());
    const DoubleEmbeddings embeddings{{3, 4}, {0, 2}, {1, 1}};
    const KMeansClustering::Result none =
        KMeansClustering::clusterWithCentroids(embeddings, 0, 100, 0);
    // Asking for no clusters still labels every row, with 0, but yields no centroids; a caller
    // cannot take a label as a valid centroid index here.
    EXPECT_THAT(none.clusters, ElementsAre(0, 0, 0));
    EXPECT_THAT(none.centroids, IsEmpty());
    const KMeansClustering::Result empty =
        KMeansClustering::clusterWithCentroids({{}, {}}, 1, 100, 0);
    EXPECT_THAT(empty.clusters, ElementsAre(0, 0));
    // As many clusters as embeddings: one each, the embeddings as given.
    for (const std::int64_t k : {3, 5}) {
        const KMeansClustering::Result each =
            KMeansClustering::clusterWithCentroids(embeddings, k, 100, 0);
        EXPECT_THAT(each.clusters, ElementsAre(0, 1, 2));
        EXPECT_EQ(each.centroids, embeddings);
    }
}

TEST(KMeansClusteringTests, NoIterationsKeepTheInitialCentroids) {
    const DoubleEmbeddings embeddings{{0, 2}, {4, 0}, {1, 0}, {0, 5}, {6, 8}};
    const KMeansClustering::Result result =
        KMeansClustering::clusterWithCentroids(embeddings, 2, 0, 0);
    // The labels start at 0 and only an iteration assigns them, so even rows lying exactly on the
    // second centroid keep 0.
    EXPECT_THAT(result.clusters, ElementsAre(0, 0, 0, 0, 0));
    // Seed 0 shuffles 0 … 4 to [0, 1, 3, 2, 4]: rows 0 and 1, normalised.
    EXPECT_EQ(result.centroids, (DoubleEmbeddings{{0, 1}, {1, 0}}));
}

TEST(KMeansClusteringTests, SeparatesDirectionsAndRepeatsWithASeed) {
    const DoubleEmbeddings embeddings{{1, 0.1, 0}, {0, 1, 0.1}, {2, 0, 0.1}, {0.1, 3, 0},
                                      {0.9, 0, 0}, {0, 0.1, 5}, {0, 0, 1}};
    const KMeansClustering::Result first =
        KMeansClustering::clusterWithCentroids(embeddings, 3, 100, 42);
    const KMeansClustering::Result second =
        KMeansClustering::clusterWithCentroids(embeddings, 3, 100, 42);
    // Equality is exact, without a tolerance: the same seed must repeat the same arithmetic bit
    // for bit.
    EXPECT_EQ(first.clusters, second.clusters);
    EXPECT_EQ(first.centroids, second.centroids);
    const std::vector<std::int64_t>& labels = first.clusters;
    // Which number a group gets depends on the shuffle, so only equality and difference between
    // labels are checked.
    EXPECT_EQ(labels[0], labels[2]);
    EXPECT_EQ(labels[0], labels[4]);
    EXPECT_EQ(labels[1], labels[3]);
    EXPECT_EQ(labels[5], labels[6]);
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_NE(labels[0], labels[5]);
    EXPECT_NE(labels[1], labels[5]);
    ASSERT_EQ(first.centroids.size(), 3u);
    // A centroid is the mean of its unit vectors.
    const std::vector<double>& centroid = first.centroids[static_cast<std::size_t>(labels[5])];
    // Rows 5 and 6 normalise to third values of about 0.9998 and 1, so the mean is about 0.9999.
    // Averaging the raw rows would give 3, and scaling the mean back to length 1 would give about
    // 0.99995, far outside the tolerance.
    EXPECT_NEAR(centroid[2], (5 / std::sqrt(25.01) + 1) / 2, 1e-12);
}

TEST(KMeansClusteringTests, UnseededRunsTakeTheirStateFromTheSource) {
    const DoubleEmbeddings embeddings{{3, 4}, {0, 2}, {1, 0}, {0, 5}, {6, 8}};
    int calls = 0;
    // Returns 0, so the unseeded run must match a run with seed 0, and counts how often it is
    // asked.
    const KMeansClustering::SeedSource source = [&calls] {
        ++calls;
        return std::uint64_t{0};
    };
    const KMeansClustering::Result unseeded =
        KMeansClustering::clusterWithCentroids(embeddings, 2, 0, std::nullopt, source);
    // One call per run: the source supplies the starting state, not the single draws.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(unseeded.centroids,
              KMeansClustering::clusterWithCentroids(embeddings, 2, 0, 0).centroids);
    // With an explicit seed the source must be left alone, so the counter stays at 1.
    KMeansClustering::clusterWithCentroids(embeddings, 2, 0, 5, source);
    EXPECT_EQ(calls, 1);
}

TEST(KMeansClusteringTests, EqualRowsNeverStartAsTwoCentroids) {
    // Seed 0 shuffles rows 0 and 1 to the front. They point the same way, so
    // as centroids every row would tie and go to the lower one: one cluster.
    // The second centroid is the next row that differs.
    const DoubleEmbeddings embeddings{{1, 0}, {2, 0}, {0.8, 0.6}, {0.6, 0.8}, {1, 0.1}};
    // The shuffled order is 0, 1, 3, 2, 4. Row 1 repeats the direction of row 0 and is passed
    // over, so row 3, {0.6, 0.8}, becomes the second centroid.
    const KMeansClustering::Result seeded =
        KMeansClustering::clusterWithCentroids(embeddings, 2, 100, 0);
    EXPECT_EQ(std::set<std::int64_t>(seeded.clusters.begin(), seeded.clusters.end()),
              (std::set<std::int64_t>{0, 1}));

    // Many rows of one voice and a few of another: asked for two, every
    // unseeded run finds two.
    DoubleEmbeddings twoVoices(40, {1, 0});
    twoVoices.insert(twoVoices.end(), 3, {0, 1});
    // Taking the first two shuffled rows blindly would pick both from the large voice in 40 · 39
    // of 43 · 42 cases, about 86 %. 200 seeds would therefore hit that case many times.
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const KMeansClustering::Result result =
            KMeansClustering::clusterWithCentroids(twoVoices, 2, 100, seed);
        // Row 40 is the first of the small voice. A count of exactly 3 for its label means that
        // the three rows are together and none of the 40 has joined them.
        EXPECT_EQ(std::count(result.clusters.begin(), result.clusters.end(), result.clusters[40]),
                  3)
            << "seed " << seed;
    }

    // Fewer different rows than clusters: the rest repeat, as before.
    const KMeansClustering::Result repeated =
        KMeansClustering::clusterWithCentroids(DoubleEmbeddings(4, {1, 0}), 2, 0, 7);
    // The number of centroids stays at the requested 2 even though only one direction exists.
    EXPECT_EQ(repeated.centroids, (DoubleEmbeddings{{1, 0}, {1, 0}}));
}

} // namespace
} // namespace kestrune
