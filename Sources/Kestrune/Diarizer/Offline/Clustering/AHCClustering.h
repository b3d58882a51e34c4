#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/Signposter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// Agglomerative clustering of speaker embeddings: the embeddings are scaled
// to unit length, joined into a centroid-linkage dendrogram and the tree is
// cut at the distance that matches a cosine-similarity threshold. Labels are
// numbered by first appearance. Holds no state; any thread may call it.
class AHCClustering {
public:
    // The diagnostics of the offline pipeline ("OfflineAHC").
    AHCClustering();
    AHCClustering(AppLogger logger, Signposter signposter);

    // One label per embedding, in input order: 0, 1, 2, … without gaps. When
    // the linkage cannot be built (a NaN value, embeddings of differing
    // lengths, no memory) every embedding gets a label of its own.
    std::vector<std::int64_t> cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                                      double threshold) const;

    // The Euclidean distance between two unit vectors of cosine similarity
    // `threshold` (clamped to [-1, 1]); +∞ for NaN.
    double convertThresholdToDistance(double threshold) const;

    // Cuts a linkage matrix (count - 1 rows of four values) from the root
    // down: the first node at or below `distanceThreshold` makes its whole
    // subtree one cluster. Labels in traversal order, right child first.
    static std::vector<std::int64_t> assignmentsFromDendrogram(std::span<const double> linkage,
                                                               std::int64_t count,
                                                               double distanceThreshold);

    // Renumbers labels in order of first appearance.
    static std::vector<std::int64_t> remapClusterIds(std::span<const std::int64_t> labels);

private:
    static std::vector<double>
    normalizeFeatures(const std::vector<std::vector<double>>& embeddingFeatures,
                      std::size_t dimension);

    AppLogger logger_;
    Signposter signposter_;
};

} // namespace kestrune
