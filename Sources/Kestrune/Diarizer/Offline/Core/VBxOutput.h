#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// The result of VBx clustering.
struct VBxOutput {
    // Per embedding, the posterior weight of each cluster.
    std::vector<std::vector<double>> gamma;
    // Cluster prior weights.
    std::vector<double> pi;
    std::vector<std::vector<std::int64_t>> hardClusters;
    // One per cluster.
    std::vector<std::vector<double>> centroids;
    std::int64_t numClusters = 0;
    // The evidence lower bound after each iteration.
    std::vector<double> elbos;
    // Set when the cluster count was changed afterwards to honour the
    // speaker-count settings, with the count before the change.
    bool wasAdjusted = false;
    std::optional<std::int64_t> originalClusterCount = std::nullopt;

    friend bool operator==(const VBxOutput&, const VBxOutput&) = default;
};

} // namespace kestrune
