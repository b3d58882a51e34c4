#pragma once

#include <cstdint>
#include <vector>

namespace fastcluster::detail {

// One merge of the dendrogram: the two cluster ids in the order they were
// found (first is the one taken from the heap, second its lower neighbour)
// and the Euclidean distance between their centroids.
struct Merge {
    int32_t first = 0;
    int32_t second = 0;
    double distance = 0.0;

    bool operator==(const Merge&) const = default;
};

// Clusters n >= 2 points of dim >= 1 values each (row-major in data) under
// centroid linkage and returns the n - 1 merges in the order they happen;
// merge k creates cluster n + k.
// Throws nan_error when a distance is NaN, and std::bad_alloc when the working
// structures cannot be created, including when n is too large for 32-bit
// cluster ids or the centroid store does not fit in memory at all.
std::vector<Merge> centroid_linkage(const double* data, int32_t n, int32_t dim);

} // namespace fastcluster::detail
