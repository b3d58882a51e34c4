/*
 * Groups embeddings by cosine similarity through a hierarchical tree. Cluster normalises the rows
 * into one flat array, has the fastcluster wrapper build the merge table, turns the similarity
 * threshold into a distance, cuts the tree there and renumbers the labels. Working on unit vectors
 * is what lets a Euclidean distance stand for a cosine similarity. Input that cannot be linked is
 * logged and falls back to one cluster per embedding instead of throwing.
 */
#include "AHCClustering.h"

#include "FastClusterWrapper/FastClusterWrapper.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"
#include "Kestrune/Shared/Text/FloatText.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

namespace kestrune {
namespace {

std::vector<std::int64_t> ownClusterEach(std::size_t count) {
    std::vector<std::int64_t> labels(count);
    std::iota(labels.begin(), labels.end(), std::int64_t{0});
    return labels;
}

} // namespace

AHCClustering::AHCClustering()
    : AHCClustering(AppLogger("OfflineAHC"),
                    Signposter("com.kestrune.diarization", "PointsOfInterest")) {}

AHCClustering::AHCClustering(AppLogger logger, Signposter signposter)
    : logger_(std::move(logger)), signposter_(std::move(signposter)) {}

std::vector<std::int64_t>
AHCClustering::cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                       double threshold) const {
    const std::size_t count = embeddingFeatures.size();
    if (count == 0) {
        return {};
    }
    const std::size_t dimension = embeddingFeatures.front().size();
    // Without values there is nothing to tell the embeddings apart, so they all share cluster 0.
    if (dimension == 0) {
        return std::vector<std::int64_t>(count, 0);
    }
    // A single embedding has no pair to merge, and the linkage table would have no rows.
    if (count == 1) {
        return {0};
    }
    const Signposter::Interval interval =
        signposter_.beginInterval("Agglomerative Hierarchical Clustering");

    // Must pass before normalisation, which reads `dimension` values from every row and would run
    // past the end of a shorter one.
    for (std::size_t i = 0; i < count; ++i) {
        if (embeddingFeatures[i].size() != dimension) {
            logger_.error("Embedding " + std::to_string(i) + " has " +
                          std::to_string(embeddingFeatures[i].size()) + " values, expected " +
                          std::to_string(dimension) + "; one cluster per embedding");
            return ownClusterEach(count);
        }
    }

    const std::vector<double> features = normalizeFeatures(embeddingFeatures, dimension);
    // Joining count leaves takes count - 1 merges, each a row of four values.
    std::vector<double> linkage(4 * (count - 1), 0.0);
    const std::int32_t status = fastcluster_compute_centroid_linkage(
        features.data(), count, dimension, linkage.data(), linkage.size());
    if (status != 0) {
        logger_.error("fastcluster failed with status " + std::to_string(status));
        return ownClusterEach(count);
    }
    const double distance = convertThresholdToDistance(threshold);
    const std::vector<std::int64_t> labels =
        assignmentsFromDendrogram(linkage, static_cast<std::int64_t>(count), distance);
    // The cut numbers clusters in the order it walks the tree, so a last pass brings them into
    // input order.
    return remapClusterIds(labels);
}

// Packs the rows one after another, each scaled to length 1. A row of zeros has no direction; its
// scale is set to 0 to avoid a division by zero, and it stays zero.
std::vector<double>
AHCClustering::normalizeFeatures(const std::vector<std::vector<double>>& embeddingFeatures,
                                 std::size_t dimension) {
    std::vector<double> flat(embeddingFeatures.size() * dimension);
    const auto n = static_cast<blasint>(dimension);
    for (std::size_t row = 0; row < embeddingFeatures.size(); ++row) {
        const double* source = embeddingFeatures[row].data();
        double* target = flat.data() + row * dimension;
        const double sumOfSquares = BlasLibrary::shared().ddot(n, source, 1, source, 1);
        // NaN compares false, so a NaN sum keeps a NaN scale and spreads.
        const double scale = sumOfSquares <= 0 ? 0.0 : 1.0 / std::sqrt(sumOfSquares);
        BlasLibrary::shared().dcopy(n, source, 1, target, 1);
        BlasLibrary::shared().dscal(n, scale, target, 1);
    }
    return flat;
}

// For unit vectors the squared distance is 2 - 2 * cosine. A threshold of 0.5 gives sqrt(2 - 1) =
// 1, 1 or more gives 0, and -1 or less gives 2, the largest distance possible. NaN gives infinity,
// which lets the cut accept the root and so put everything in one cluster.
double AHCClustering::convertThresholdToDistance(double threshold) const {
    if (std::isnan(threshold)) {
        return std::numeric_limits<double>::infinity();
    }
    if (std::abs(threshold) > 1) {
        logger_.debug("Clustering threshold " + FloatText::decimal(threshold) +
                      " outside cosine range; clamping to [-1, 1]");
    }
    const double cosine = std::max(threshold, -1.0);
    double squared = threshold < 1 ? 2 - 2 * cosine : 0.0;
    if (squared < 0) {
        squared = 0;
    }
    return std::sqrt(squared);
}

// Leaves are nodes 0 to count - 1, and row k of the table creates node count + k. Take three
// leaves, rows (1, 2, 0.2) and (0, 3, 0.9), and a cut at 0.5: root 4 is too high and is split,
// node 3 gives leaves 1 and 2 label 0, and leaf 0 gets label 1. The result is 1, 0, 0.
std::vector<std::int64_t> AHCClustering::assignmentsFromDendrogram(std::span<const double> linkage,
                                                                   std::int64_t count,
                                                                   double distanceThreshold) {
    if (count < 1) {
        return {};
    }
    if (count == 1) {
        return {0};
    }
    const auto nodeCount = static_cast<std::size_t>(2 * count - 1);
    std::vector<std::int64_t> left(nodeCount, -1);
    std::vector<std::int64_t> right(nodeCount, -1);
    std::vector<double> height(nodeCount, 0.0);
    // A short table fills only the nodes it has rows for; the others keep height 0 and no
    // children.
    const std::size_t rows = std::min(linkage.size() / 4, static_cast<std::size_t>(count - 1));
    const auto asNode = [nodeCount](double value) -> std::int64_t {
        // Ids outside the tree are treated as absent children.
        if (!(value >= 0) || value >= static_cast<double>(nodeCount)) {
            return -1;
        }
        return static_cast<std::int64_t>(value);
    };
    // Columns 0 and 1 hold the children and column 2 the merge height; the fourth value is not
    // read.
    for (std::size_t k = 0; k < rows; ++k) {
        const std::size_t node = static_cast<std::size_t>(count) + k;
        left[node] = asNode(linkage[4 * k]);
        right[node] = asNode(linkage[4 * k + 1]);
        height[node] = linkage[4 * k + 2];
    }

    std::vector<std::int64_t> labels(static_cast<std::size_t>(count), -1);
    std::int64_t next = 0;
    // The root is the last node made: 4 for three leaves.
    std::vector<std::int64_t> stack{2 * count - 2};
    std::vector<std::int64_t> subtree;
    while (!stack.empty()) {
        const std::int64_t node = stack.back();
        stack.pop_back();
        if (node < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(node);
        // Centroid linkage can place a child higher than its parent. Heights below an accepted
        // node are therefore not looked at again, and its whole subtree becomes one cluster.
        if (node >= count && height[index] <= distanceThreshold) {
            subtree.assign(1, node);
            while (!subtree.empty()) {
                const std::int64_t member = subtree.back();
                subtree.pop_back();
                if (member < count) {
                    labels[static_cast<std::size_t>(member)] = next;
                    continue;
                }
                for (const std::int64_t child : {left[static_cast<std::size_t>(member)],
                                                 right[static_cast<std::size_t>(member)]}) {
                    if (child >= 0) {
                        subtree.push_back(child);
                    }
                }
            }
            ++next;
        } else if (node >= count) {
            // The left child is pushed first, so the right one is popped and numbered first.
            for (const std::int64_t child : {left[index], right[index]}) {
                if (child >= 0) {
                    stack.push_back(child);
                }
            }
        } else if (labels[index] == -1) {
            labels[index] = next++;
        }
    }
    // Leaves the walk never reached, as happens when child links are absent, each get a cluster of
    // their own, so no -1 leaves this method.
    for (std::int64_t& label : labels) {
        if (label == -1) {
            label = next++;
        }
    }
    return labels;
}

// Labels 1, 0, 0 become 0, 1, 1. Gaps in the incoming numbers close as well.
std::vector<std::int64_t> AHCClustering::remapClusterIds(std::span<const std::int64_t> labels) {
    std::unordered_map<std::int64_t, std::int64_t> ids;
    std::vector<std::int64_t> remapped;
    remapped.reserve(labels.size());
    for (const std::int64_t label : labels) {
        // The map's size is taken before the insertion, so a new label gets the next free number,
        // while a known label keeps its first one.
        const auto [entry, inserted] =
            ids.try_emplace(label, static_cast<std::int64_t>(ids.size()));
        remapped.push_back(entry->second);
    }
    return remapped;
}

} // namespace kestrune
