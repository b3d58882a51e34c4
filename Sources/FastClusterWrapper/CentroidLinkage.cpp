#include "CentroidLinkage.h"

#include "BinaryMinHeap.h"
#include "CentroidDissimilarity.h"
#include "DoublyLinkedList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace fastcluster::detail {
namespace {

// Ids run up to 2n - 2 and the list's sentinel is 2n - 1; all must fit in int32_t.
constexpr int32_t kMaxPointCount = std::numeric_limits<int32_t>::max() / 2 + 1;

bool workingStorageFits(int32_t n, int32_t dim) {
    const auto centroidValues = static_cast<uint64_t>(n - 1) * static_cast<uint64_t>(dim);
    return n <= kMaxPointCount && centroidValues <= std::vector<double>().max_size();
}

struct Neighbour {
    int32_t id = 0;
    double distance = 0.0;
};

// The generic agglomerative algorithm that keeps, for every active cluster
// except the first, a lower bound on the squared distance to its nearest
// active cluster of lower id. Bounds sit in a min-heap and are only
// recomputed when they reach the top and their recorded neighbour is gone.
class CentroidLinkage {
public:
    CentroidLinkage(const double* data, int32_t n, int32_t dim)
        : n_(n)
        , lastId_(n + (n - 2))
        , dissimilarity_(data, n, dim)
        , active_(lastId_ + 1)
        , neighbour_(static_cast<std::size_t>(lastId_), 0)
        , bound_(static_cast<std::size_t>(lastId_), std::numeric_limits<double>::infinity())
        , heap_(bound_, n - 1, 1) {
        merges_.reserve(static_cast<std::size_t>(n - 1));
    }

    CentroidLinkage(const CentroidLinkage&) = delete;
    CentroidLinkage& operator=(const CentroidLinkage&) = delete;

    std::vector<Merge> run() {
        computeInitialBounds();
        heap_.heapify();
        for (int32_t id = n_; id <= lastId_; ++id) {
            mergeInto(id);
        }
        for (Merge& merge : merges_) {
            merge.distance = std::sqrt(merge.distance);
        }
        return std::move(merges_);
    }

private:
    double distance(int32_t x, int32_t y) const {
        const double d = dissimilarity_.sqeuclidean_extended(x, y);
        if (std::isnan(d)) {
            throw nan_error{};
        }
        return d;
    }

    int32_t& neighbourOf(int32_t id) { return neighbour_[static_cast<std::size_t>(id)]; }
    double& boundOf(int32_t id) { return bound_[static_cast<std::size_t>(id)]; }

    // Offers the distances from id to four candidates, in candidate order.
    void offerFour(int32_t id, const int32_t (&candidates)[4], Neighbour& nearest) const {
        double d[4];
        dissimilarity_.sqeuclidean_extended4(id, candidates, d);
        for (int32_t c = 0; c < 4; ++c) {
            if (std::isnan(d[c])) {
                throw nan_error{};
            }
            if (d[c] < nearest.distance) {
                nearest = {candidates[c], d[c]};
            }
        }
    }

    void computeInitialBounds() {
        for (int32_t i = 1; i < n_; ++i) {
            Neighbour nearest{0, std::numeric_limits<double>::infinity()};
            int32_t j = 0;
            for (; j + 4 <= i; j += 4) {
                offerFour(i, {j, j + 1, j + 2, j + 3}, nearest);
            }
            for (; j < i; ++j) {
                const double d = distance(i, j);
                if (d < nearest.distance) {
                    nearest = {j, d};
                }
            }
            boundOf(i) = nearest.distance;
            neighbourOf(i) = nearest.id;
        }
    }

    // Nearest active cluster below id; the first of equally near ones wins.
    Neighbour nearestLowerNeighbour(int32_t id) const {
        int32_t j = active_.first();
        Neighbour nearest{j, distance(id, j)};
        j = active_.successor(j);
        int32_t candidates[4];
        int32_t gathered = 0;
        for (; j < id; j = active_.successor(j)) {
            candidates[gathered++] = j;
            if (gathered == 4) {
                offerFour(id, candidates, nearest);
                gathered = 0;
            }
        }
        for (int32_t c = 0; c < gathered; ++c) {
            const double d = distance(id, candidates[c]);
            if (d < nearest.distance) {
                nearest = {candidates[c], d};
            }
        }
        return nearest;
    }

    // The heap top once its bound is exact: stale neighbours are recomputed
    // and sent down the heap until the top's neighbour is still active.
    int32_t closestCluster() {
        int32_t a = heap_.top();
        while (active_.is_inactive(neighbourOf(a))) {
            const Neighbour nearest = nearestLowerNeighbour(a);
            neighbourOf(a) = nearest.id;
            boundOf(a) = nearest.distance;
            heap_.update_geq(a);
            a = heap_.top();
        }
        return a;
    }

    void mergeInto(int32_t id) {
        const int32_t a = closestCluster();
        const int32_t b = neighbourOf(a);
        active_.remove(a);
        active_.remove(b);
        merges_.push_back({a, b, boundOf(a)});
        if (id == lastId_) {
            return;
        }
        dissimilarity_.merge(a, b, id);
        const Neighbour nearest = nearestLowerNeighbour(id);
        neighbourOf(id) = nearest.id;
        // The first active cluster has no lower neighbour, so no heap entry:
        // drop b's entry, or the entry of the cluster that just became first.
        heap_.remove(std::max(b, active_.first()));
        heap_.replace(a, id, nearest.distance);
    }

    int32_t n_;
    int32_t lastId_;
    CentroidDissimilarity dissimilarity_;
    doubly_linked_list active_;
    std::vector<int32_t> neighbour_;
    std::vector<double> bound_;
    binary_min_heap heap_;
    std::vector<Merge> merges_;
};

} // namespace

std::vector<Merge> centroid_linkage(const double* data, int32_t n, int32_t dim) {
    if (!workingStorageFits(n, dim)) {
        throw std::bad_alloc();
    }
    CentroidLinkage linkage(data, n, dim);
    return linkage.run();
}

} // namespace fastcluster::detail
