/*
 * Splits embeddings into a requested number of clusters with k-means on length-normalised copies.
 * Starting rows come from a seeded shuffle, after which assignment and centroid updates alternate
 * until the labels stop changing or the iteration limit is reached. One generator is passed
 * through both the start and the updates, so its order of draws is part of the result: the same
 * seed and input repeat the same run.
 */
#include "KMeansClustering.h"

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/Signposter.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace kestrune {
namespace {

const AppLogger& logger() {
    static const AppLogger instance("KMeansClustering");
    return instance;
}

const Signposter& signposter() {
    static const Signposter instance("com.kestrune.diarization", "PointsOfInterest");
    return instance;
}

// The full 128-bit product of two 64-bit values.
__extension__ typedef unsigned __int128 Wide;

// The square root is left out because it would not change which centroid is nearest. Both vectors
// must have the same length, which assignToCentroids checks before calling.
double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double difference = a[i] - b[i];
        sum += difference * difference;
    }
    return sum;
}

} // namespace

// A linear congruential step; the unsigned arithmetic wraps modulo 2^64 by design, and the new
// state is itself the output.
std::uint64_t KMeansClustering::SeededRNG::next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
}

// Maps a draw to 0 ..< bound without bias, using the high half of a 128-bit product and no
// division in the common case. A bound of 0 returns 0.
std::uint64_t KMeansClustering::SeededRNG::next(std::uint64_t bound) {
    Wide product = static_cast<Wide>(next()) * bound;
    if (static_cast<std::uint64_t>(product) < bound) {
        // This is 2^64 mod bound, the number of surplus low halves to redraw. For bound 10 it is
        // 6, so low halves 0 to 5 are rejected and each result keeps an equal share. It is always
        // below bound, so the outer test can skip computing it.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (static_cast<std::uint64_t>(product) < threshold) {
            product = static_cast<Wide>(next()) * bound;
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

void KMeansClustering::SeededRNG::shuffle(std::vector<std::int64_t>& values) {
    // Each position swaps with itself or a later one, so settled positions are not touched again.
    // Subtracting i from the size keeps the test correct for an empty list, where size - 1 would
    // wrap around.
    for (std::size_t i = 0; values.size() - i > 1; ++i) {
        const std::uint64_t offset = next(values.size() - i);
        std::swap(values[i], values[i + offset]);
    }
}

// Joins two draws into one 64-bit seed, the first shifted into the upper half.
std::uint64_t KMeansClustering::systemSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

KMeansClustering::Result KMeansClustering::clusterWithCentroids(
    const std::vector<std::vector<double>>& embeddings, std::int64_t numClusters,
    std::int64_t maxIterations, std::optional<std::uint64_t> seed, const SeedSource& seedSource) {
    const Signposter::Interval interval = signposter().beginInterval("KMeans Clustering");
    const auto n = static_cast<std::int64_t>(embeddings.size());
    if (n == 0) {
        return {};
    }
    const std::size_t dimension = embeddings.front().size();
    const std::int64_t k = std::min(n, numClusters);
    // With no values or no clusters asked for, every row gets label 0 and the centroid list is
    // empty.
    if (dimension == 0 || k < 1) {
        return {std::vector<std::int64_t>(static_cast<std::size_t>(n), 0), {}};
    }
    // With at least as many clusters as rows, each row is its own cluster. The centroids are then
    // the embeddings as given, not the normalised copies used further down.
    if (numClusters >= n) {
        std::vector<std::int64_t> labels(static_cast<std::size_t>(n));
        std::iota(labels.begin(), labels.end(), std::int64_t{0});
        return {std::move(labels), embeddings};
    }
    // The seed source is asked only when no seed was passed, and not at all for the simple cases
    // above.
    SeededRNG rng{seed ? *seed : seedSource()};
    const std::vector<std::vector<double>> normalized = normalizeEmbeddings(embeddings);
    std::vector<std::vector<double>> centroids = initializeCentroids(normalized, k, rng);
    // The zeros serve as the labels before the first pass. If the first assignment puts every row
    // in cluster 0, it counts as converged and the starting centroids are returned.
    std::vector<std::int64_t> previous(static_cast<std::size_t>(n), 0);
    if (maxIterations == 0) {
        return {std::move(previous), std::move(centroids)};
    }
    // Only the two returns inside end the loop. A negative maxIterations never equals the pass
    // count, so such a run goes on until the labels settle.
    for (std::int64_t iteration = 0;; ++iteration) {
        std::vector<std::int64_t> current = assignToCentroids(normalized, centroids);
        // Unchanged labels mean the centroids were already computed from this assignment, so
        // another update would not move the mean of any filled cluster.
        if (current == previous) {
            return {std::move(current), std::move(centroids)};
        }
        centroids = updateCentroids(normalized, current, k, dimension, rng);
        // Logged on every pass from the 82nd on; the message counts passes from 1.
        if (iteration >= 81) {
            logger().warning("K-Means slow convergence at iteration " +
                             std::to_string(iteration + 1));
        }
        previous = std::move(current);
        // The centroids were just updated from these labels, so the two returned parts belong
        // together.
        if (iteration + 1 == maxIterations) {
            return {std::move(previous), std::move(centroids)};
        }
    }
}

std::vector<std::vector<double>>
KMeansClustering::normalizeEmbeddings(const std::vector<std::vector<double>>& embeddings) {
    std::vector<std::vector<double>> normalized = embeddings;
    for (std::vector<double>& embedding : normalized) {
        const auto size = static_cast<blasint>(embedding.size());
        const double norm = BlasLibrary::shared().dnrm2(size, embedding.data(), 1);
        // A vector of almost no length is left as it is, since dividing by its norm would blow up
        // rounding noise or divide by zero.
        if (norm > 1e-10) {
            BlasLibrary::shared().dscal(size, 1.0 / norm, embedding.data(), 1);
        }
    }
    return normalized;
}

std::vector<std::vector<double>>
KMeansClustering::initializeCentroids(const std::vector<std::vector<double>>& embeddings,
                                      std::int64_t k, SeededRNG& rng) {
    std::vector<std::int64_t> order(embeddings.size());
    std::iota(order.begin(), order.end(), std::int64_t{0});
    rng.shuffle(order);
    // The first k rows of the shuffle, passing over a row equal to one
    // already taken: two equal centroids tie for every row, the lower one
    // takes them all, and the run would end at once with a cluster fewer
    // than asked for. Rows of one voice are often equal. Without enough
    // different rows the rest are taken as they come.
    std::vector<std::vector<double>> centroids;
    centroids.reserve(static_cast<std::size_t>(k));
    std::vector<std::int64_t> passedOver;
    for (const std::int64_t index : order) {
        if (std::ssize(centroids) == k) {
            break;
        }
        const std::vector<double>& row = embeddings[static_cast<std::size_t>(index)];
        if (std::find(centroids.begin(), centroids.end(), row) != centroids.end()) {
            passedOver.push_back(index);
        } else {
            centroids.push_back(row);
        }
    }
    // The loop above stopped short only after seeing every row, so centroids and passedOver
    // together hold all rows, and k is no larger than that. With rows A, A, A, B and k = 3, the
    // centroids are A and B in shuffled order, then A again.
    for (std::size_t i = 0; std::ssize(centroids) < k; ++i) {
        centroids.push_back(embeddings[static_cast<std::size_t>(passedOver[i])]);
    }
    return centroids;
}

std::vector<std::int64_t>
KMeansClustering::assignToCentroids(const std::vector<std::vector<double>>& embeddings,
                                    const std::vector<std::vector<double>>& centroids) {
    std::vector<std::int64_t> labels;
    labels.reserve(embeddings.size());
    for (const std::vector<double>& embedding : embeddings) {
        std::int64_t best = 0;
        double bestDistance = std::numeric_limits<double>::max();
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            // A centroid of another length gets the largest double, which is not below the
            // starting best, so it is never chosen. A row that fits no centroid ends up with label
            // 0.
            const double distance = centroids[c].size() == embedding.size()
                                        ? squaredDistance(centroids[c], embedding)
                                        : std::numeric_limits<double>::max();
            // The strict comparison gives a tie to the lower index, which keeps the labels
            // repeatable.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<std::int64_t>(c);
            }
        }
        labels.push_back(best);
    }
    return labels;
}

// Replaces each centroid with the mean of its rows. The mean is not scaled back to unit length:
// rows (1, 0) and (0, 1) give (0.5, 0.5).
std::vector<std::vector<double>>
KMeansClustering::updateCentroids(const std::vector<std::vector<double>>& embeddings,
                                  const std::vector<std::int64_t>& assignments, std::int64_t k,
                                  std::size_t dimension, SeededRNG& rng) {
    std::vector<std::vector<double>> sums(static_cast<std::size_t>(k),
                                          std::vector<double>(dimension, 0.0));
    std::vector<std::int64_t> counts(static_cast<std::size_t>(k), 0);
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const auto label = static_cast<std::size_t>(assignments[i]);
        std::vector<double>& sum = sums[label];
        // A row shorter than the centroid adds only the values it has, and surplus values in a
        // longer one are ignored.
        const std::size_t length = std::min(sum.size(), embeddings[i].size());
        for (std::size_t d = 0; d < length; ++d) {
            sum[d] += embeddings[i][d];
        }
        ++counts[label];
    }
    for (std::size_t label = 0; label < sums.size(); ++label) {
        if (counts[label] > 0) {
            const double scale = 1.0 / static_cast<double>(counts[label]);
            for (double& value : sums[label]) {
                value *= scale;
            }
        } else if (!embeddings.empty()) {
            // A cluster that lost all its rows restarts at a randomly drawn row; a zero vector
            // would otherwise remain as its centroid. The draw advances the shared generator.
            sums[label] = embeddings[rng.next(embeddings.size())];
        }
    }
    return sums;
}

} // namespace kestrune
