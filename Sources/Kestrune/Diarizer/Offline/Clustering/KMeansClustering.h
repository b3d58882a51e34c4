#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrune {

// Seeded k-means on L2-normalised embeddings, for a fixed cluster count.
// Stateless; calls may run concurrently.
class KMeansClustering {
public:
    // A 64-bit linear congruential generator; each draw advances the state
    // and returns it.
    struct SeededRNG {
        std::uint64_t state = 0;

        std::uint64_t next();
        // Uniform in 0 … bound - 1 (bound ≥ 1), without modulo bias.
        std::uint64_t next(std::uint64_t bound);
        // Fisher–Yates from the front.
        void shuffle(std::vector<std::int64_t>& values);
    };

    struct Result {
        std::vector<std::int64_t> clusters;
        std::vector<std::vector<double>> centroids;
    };

    // Where unseeded runs take their 64 bits from.
    using SeedSource = std::function<std::uint64_t()>;
    // std::random_device.
    static std::uint64_t systemSeed();

    // One label per embedding and min(n, numClusters) centroids. With a seed
    // the result depends on the inputs alone; without one the state comes
    // from seedSource.
    static Result clusterWithCentroids(const std::vector<std::vector<double>>& embeddings,
                                       std::int64_t numClusters, std::int64_t maxIterations,
                                       std::optional<std::uint64_t> seed,
                                       const SeedSource& seedSource = systemSeed);

private:
    static std::vector<std::vector<double>>
    normalizeEmbeddings(const std::vector<std::vector<double>>& embeddings);
    static std::vector<std::vector<double>>
    initializeCentroids(const std::vector<std::vector<double>>& embeddings, std::int64_t k,
                        SeededRNG& rng);
    static std::vector<std::int64_t>
    assignToCentroids(const std::vector<std::vector<double>>& embeddings,
                      const std::vector<std::vector<double>>& centroids);
    static std::vector<std::vector<double>>
    updateCentroids(const std::vector<std::vector<double>>& embeddings,
                    const std::vector<std::int64_t>& assignments, std::int64_t k,
                    std::size_t dimension, SeededRNG& rng);
};

} // namespace kestrune
