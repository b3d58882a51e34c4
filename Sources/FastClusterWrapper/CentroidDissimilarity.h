#pragma once

#include <cstdint>
#include <vector>

namespace fastcluster::detail {

// Raised when a distance between two clusters comes out as NaN.
struct nan_error {};

// Centroids and sizes of the clusters of one run. Ids 0..n-1 are the input
// rows; the cluster created by merge k has id n + k and its centroid is row k
// of the centroid store. A size of 0 marks a cluster not created yet.
class CentroidDissimilarity {
public:
    CentroidDissimilarity(const double* data, int32_t n, int32_t dim);

    int32_t size(int32_t id) const { return sizes_[static_cast<std::size_t>(id)]; }

    // Squared Euclidean distance between the current centroids of i and j,
    // summed over the coordinates in order.
    double sqeuclidean_extended(int32_t i, int32_t j) const;
    // The squared distances from i to four clusters at once, each summed in
    // the same order as sqeuclidean_extended.
    void sqeuclidean_extended4(int32_t i, const int32_t (&j)[4], double (&out)[4]) const;

    // Creates cluster newId at the size-weighted mean of the centroids of a and b.
    void merge(int32_t a, int32_t b, int32_t newId);

private:
    const double* centroid(int32_t id) const;

    const double* data_;
    int32_t n_;
    int32_t dim_;
    std::vector<double> centroids_;
    std::vector<int32_t> sizes_;
};

} // namespace fastcluster::detail
