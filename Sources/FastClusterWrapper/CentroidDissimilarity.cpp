/*
 * Keeps the centroid and size of each cluster and measures squared distances between clusters. An
 * id is mapped to a row either of the caller's input or of the internal store, so the distance and
 * merge code treats single points and merged clusters alike. The input is referenced rather than
 * copied and must outlive this object. A merge reads two existing clusters and fills the row of a
 * new one, so merges have to run in an order where both sources are already there.
 */
#include "CentroidDissimilarity.h"

#include <algorithm>

namespace fastcluster::detail {

CentroidDissimilarity::CentroidDissimilarity(const double* data, int32_t n, int32_t dim)
    : data_(data)
    , n_(n)
    , dim_(dim)
    , centroids_(static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(dim))
    , sizes_(2 * static_cast<std::size_t>(n) - 1, 0) {
    // Each input point is a cluster of one; the other n - 1 entries stay 0 until merge sets them.
    std::fill_n(sizes_.begin(), n, 1);
}

double CentroidDissimilarity::sqeuclidean_extended(int32_t i, int32_t j) const {
    const double* x = centroid(i);
    const double* y = centroid(j);
    double sum = 0.0;
    for (int32_t k = 0; k < dim_; ++k) {
        const double difference = x[k] - y[k];
        sum += difference * difference;
    }
    return sum;
}

void CentroidDissimilarity::sqeuclidean_extended4(int32_t i, const int32_t (&j)[4],
                                                  double (&out)[4]) const {
    const double* x = centroid(i);
    const double* y0 = centroid(j[0]);
    const double* y1 = centroid(j[1]);
    const double* y2 = centroid(j[2]);
    const double* y3 = centroid(j[3]);
    // Separate accumulators let one pass over x serve four candidates without mixing their
    // rounding.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int32_t k = 0; k < dim_; ++k) {
        const double d0 = x[k] - y0[k];
        const double d1 = x[k] - y1[k];
        const double d2 = x[k] - y2[k];
        const double d3 = x[k] - y3[k];
        s0 += d0 * d0;
        s1 += d1 * d1;
        s2 += d2 * d2;
        s3 += d3 * d3;
    }
    out[0] = s0;
    out[1] = s1;
    out[2] = s2;
    out[3] = s3;
}

void CentroidDissimilarity::merge(int32_t a, int32_t b, int32_t newId) {
    const double* x = centroid(a);
    const double* y = centroid(b);
    const int32_t sizeA = size(a);
    const int32_t sizeB = size(b);
    const auto weightA = static_cast<double>(sizeA);
    const auto weightB = static_cast<double>(sizeB);
    const double total = weightA + weightB;
    double* merged =
        centroids_.data() + static_cast<std::size_t>(newId - n_) * static_cast<std::size_t>(dim_);
    for (int32_t k = 0; k < dim_; ++k) {
        // Sizes 1 and 3 with coordinates 2 and 6 give (2 * 1 + 6 * 3) / 4 = 5.
        merged[k] = (x[k] * weightA + y[k] * weightB) / total;
    }
    sizes_[static_cast<std::size_t>(newId)] = sizeA + sizeB;
}

const double* CentroidDissimilarity::centroid(int32_t id) const {
    const double* rows = id < n_ ? data_ : centroids_.data();
    // Merged ids start at n_, so with n_ = 4 the id 5 is row 1 of the store.
    const int32_t row = id < n_ ? id : id - n_;
    return rows + static_cast<std::size_t>(row) * static_cast<std::size_t>(dim_);
}

} // namespace fastcluster::detail
