#pragma once

#include <cstdint>

extern "C" {

// Builds the complete centroid-linkage dendrogram of n points of dim values
// each (row-major in data) and writes it to out as n - 1 rows of four values:
// the smaller and larger merged cluster id, the Euclidean distance between
// their centroids, and the size of the new cluster. Returns 0 on success and
// a non-zero status otherwise; out is untouched on failure.
int32_t fastcluster_compute_centroid_linkage(const double* data, uint64_t n, uint64_t dim,
                                             double* out, uint64_t outLen);
}
