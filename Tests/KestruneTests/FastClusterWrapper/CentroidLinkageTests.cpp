/*
 * Tests the routine that computes a centroid-linkage matrix, along with the heap and the id list
 * from fastcluster's detail namespace. Output buffers are filled with a sentinel first, so a test
 * sees both the status and whether anything was written where it should not be. A linkage row
 * holds the two merged ids, lower first, the distance between their centroids and the size of the
 * new cluster, whose id is the point count plus the row number. Expected rows come from worked
 * examples or from a slow reference implementation. The heap and list tests mirror the structure
 * in a std::set and compare the two after each change.
 */
#include "BinaryMinHeap.h"
#include "DoublyLinkedList.h"
#include "FastClusterWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ids, distances and cluster sizes are not negative, so no written result can be mistaken for this
// value.
constexpr double kSentinel = -12345.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Rows = std::vector<std::vector<double>>;

struct Outcome {
    int32_t status = 0;
    std::vector<double> out;
};

// Runs the routine on a row-major point set with room for one spare row past
// the linkage matrix, all filled with a sentinel beforehand.
Outcome cluster(const std::vector<double>& data, uint64_t dim) {
    // Needs a dim of at least 1 and a data size that is a multiple of it. The matrix takes 4 * (n
    // - 1) values, so 3 points use 8 of the 12 allocated.
    const uint64_t n = data.size() / dim;
    Outcome outcome;
    outcome.out.assign(4 * n, kSentinel);
    outcome.status =
        fastcluster_compute_centroid_linkage(data.data(), n, dim, outcome.out.data(), 4 * n);
    return outcome;
}

Rows rowsOf(const std::vector<double>& out, std::size_t n) {
    Rows rows;
    // Written as k + 1 < n because n - 1 would wrap round to a huge unsigned bound for an n of 0.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        rows.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(4 * k),
                          out.begin() + static_cast<std::ptrdiff_t>(4 * k + 4));
    }
    return rows;
}

void expectRowsEqual(const Rows& actual, const Rows& expected) {
    // Stops the loop from indexing past a shorter list. A failed ASSERT returns from this helper
    // only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        EXPECT_EQ(actual[k][0], expected[k][0]);
        EXPECT_EQ(actual[k][1], expected[k][1]);
        // Distances are roots of rounded sums, so a difference of up to 4 units in the last place
        // is accepted. Ids and sizes are whole numbers and must match exactly.
        EXPECT_DOUBLE_EQ(actual[k][2], expected[k][2]);
        EXPECT_EQ(actual[k][3], expected[k][3]);
    }
}

void expectUntouched(const std::vector<double>& out, std::size_t from = 0) {
    for (std::size_t index = from; index < out.size(); ++index) {
        EXPECT_EQ(out[index], kSentinel) << "out[" << index << "] was written";
    }
}

// Plain centroid linkage: merge the closest pair of active clusters, lowest
// ids first among equals, until one cluster is left.
Rows bruteForceCentroidLinkage(const std::vector<double>& data, std::size_t dim) {
    struct Cluster {
        double id;
        std::vector<double> centroid;
        double size;
    };
    const std::size_t n = data.size() / dim;
    // Stays sorted by id: points are added in order, a merged cluster has the highest id so far
    // and goes to the end, and erasing keeps the order of the rest.
    std::vector<Cluster> active;
    for (std::size_t i = 0; i < n; ++i) {
        active.push_back({static_cast<double>(i),
                          {data.begin() + static_cast<std::ptrdiff_t>(i * dim),
                           data.begin() + static_cast<std::ptrdiff_t>((i + 1) * dim)},
                          1.0});
    }
    // Squared distances pick the same closest pair without a root for each one; the root is taken
    // once, when the row is written.
    const auto squaredDistance = [dim](const Cluster& x, const Cluster& y) {
        double sum = 0.0;
        for (std::size_t k = 0; k < dim; ++k) {
            sum += (x.centroid[k] - y.centroid[k]) * (x.centroid[k] - y.centroid[k]);
        }
        return sum;
    };
    Rows rows;
    for (std::size_t step = 0; step + 1 < n; ++step) {
        std::size_t bestP = 0;
        std::size_t bestQ = 1;
        double best = kInf;
        // The strict comparison keeps the first pair found, so ties go to the lowest q and then
        // the lowest p. For the points 0, 1, 2 the pair (0, 1) is found before the equally near
        // (1, 2).
        for (std::size_t q = 1; q < active.size(); ++q) {
            for (std::size_t p = 0; p < q; ++p) {
                if (const double d = squaredDistance(active[p], active[q]); d < best) {
                    best = d;
                    bestP = p;
                    bestQ = q;
                }
            }
        }
        const Cluster& x = active[bestP];
        const Cluster& y = active[bestQ];
        Cluster merged{static_cast<double>(n + step), std::vector<double>(dim), x.size + y.size};
        for (std::size_t k = 0; k < dim; ++k) {
            // Weighting by size gives the mean of all points in the cluster: 0 and 1 merge to 0.5
            // with size 2, and adding 3 gives (0.5 * 2 + 3 * 1) / 3 = 4/3, not the midpoint 1.75.
            merged.centroid[k] = (x.centroid[k] * x.size + y.centroid[k] * y.size) / merged.size;
        }
        // Must come before the erasures, since x and y refer to elements of active.
        rows.push_back({std::min(x.id, y.id), std::max(x.id, y.id), std::sqrt(best), merged.size});
        // bestQ is the larger index, so erasing it first leaves bestP pointing at the right
        // cluster.
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(bestQ));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(bestP));
        active.push_back(std::move(merged));
    }
    return rows;
}

enum class Layout { uniform, blobs };

// The same arguments give the same points with one standard library. Another library's
// distributions may yield other values, which does no harm: the expected results are computed from
// the same points in the same run.
std::vector<double> randomPoints(std::size_t n, std::size_t dim, Layout layout, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> uniform(-10.0, 10.0);
    std::normal_distribution<double> spread(0.0, 0.4);
    // Centres are drawn for both layouts; for uniform points they only advance the generator.
    std::vector<double> centres(5 * dim);
    for (double& value : centres) {
        value = uniform(generator);
    }
    std::vector<double> data(n * dim);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < dim; ++k) {
            // i % 5 deals the points out to five blobs in turn, so members of one blob are at
            // least five indices apart in the input.
            data[i * dim + k] = layout == Layout::uniform
                                    ? uniform(generator)
                                    : centres[(i % 5) * dim + k] + spread(generator);
        }
    }
    return data;
}

TEST(CentroidLinkageArguments, StatusIsReportedBeforeAnyWorkAndOutputStaysUntouched) {
    // One more than the largest int32_t. A smaller count can still fail: with 2^30 + 1 points the
    // last merge would get id 2n - 2 = 2^31, which is why that case expects 4 although its output
    // length is sufficient.
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    struct Case {
        std::string behaviour;
        bool nullData;
        bool nullOut;
        uint64_t n;
        uint64_t dim;
        uint64_t outLen;
        // 0 is success, 1 a null pointer or zero dimension, 2 a count or dimension that is too
        // large, 3 too little room for the output, 4 more than can be held and 5 a NaN distance.
        // The cases also fix the order of the checks: null pointers before the early success for
        // no points, a zero dimension before 2, and the output length before 4.
        int32_t expected;
    };
    // The points are all NaN: any distance computed would fail with 5. The
    // last two cases claim more points than the buffer holds; they must be
    // refused before a single value is read.
    const std::vector<Case> cases = {
        {"no points succeeds even with no dimensions", false, false, 0, 0, 0, 0},
        {"null data is refused even with no points", true, false, 0, 1, 0, 1},
        {"null output is refused", false, true, 3, 1, 8, 1},
        {"no dimensions is refused when there are points", false, false, 2, 0, 4, 1},
        {"no dimensions is reported before an oversized count", false, false, kLimit, 0, 0, 1},
        {"a point count of 2^31 is too large", false, false, kLimit, 1, 0, 2},
        {"a dimension of 2^31 is too large", false, false, 2, kLimit, 4, 2},
        {"an output one value short is refused", false, false, 3, 1, 7, 3},
        {"the largest point count gets as far as the output check", false, false, kLimit - 1, 1, 0,
         3},
        {"a single point succeeds with no room for output", false, false, 1, 2, 0, 0},
        {"cluster ids past 32 bits cannot be held", false, false, (kLimit / 2) + 1, 1,
         4 * (kLimit / 2), 4},
        {"a centroid store past the address space cannot be held", false, false, kLimit / 2,
         kLimit - 1, 4 * (kLimit / 2 - 1), 4},
    };
    const std::vector<double> data(8, kNaN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        std::vector<double> out(8, kSentinel);
        // Called directly and not through cluster(), because the claimed sizes must be free to
        // disagree with the buffers.
        const int32_t status =
            fastcluster_compute_centroid_linkage(c.nullData ? nullptr : data.data(), c.n, c.dim,
                                                 c.nullOut ? nullptr : out.data(), c.outLen);
        EXPECT_EQ(status, c.expected);
        expectUntouched(out);
    }
}

TEST(CentroidLinkageDendrogram, WorkedExamplesGiveRowsInMergeOrder) {
    struct Case {
        std::string behaviour;
        uint64_t dim;
        std::vector<double> points;
        Rows expected;
    };
    // In the inversion case the first two points merge at 2 into centroid (1, 0), and the third
    // point is only 1.9 away, so distances need not rise from row to row. With the points 4, 5, 2,
    // 8, 1, 7, clusters 6, 7 and 8 have centroids 4.5, 1.5 and 7.5; both 7 and 8 are 3 away from
    // 6, and 8 is taken first.
    const std::vector<Case> cases = {
        {"two points merge at their distance", 2, {0, 0, 3, 4}, {{0, 1, 5, 2}}},
        {"a point joins the pair", 1, {0, 1, 3}, {{0, 1, 1, 2}, {2, 3, 2.5, 3}}},
        {"a merged centroid can be nearer than the merge before (inversion)",
         2,
         {0, 0, 2, 0, 1, 1.9},
         {{0, 1, 2, 2}, {2, 3, 1.9, 3}}},
        {"identical points merge at zero", 2, {4, 4, 4, 4, 4, 4}, {{0, 1, 0, 2}, {2, 3, 0, 3}}},
        {"among equal distances the lowest ids merge first",
         1,
         {0, 1, 2},
         {{0, 1, 1, 2}, {2, 3, 1.5, 3}}},
        {"a point midway between two pairs with the lower id",
         1,
         {-1, 1, 0},
         {{0, 2, 1, 2}, {1, 3, 1.5, 3}}},
        {"a new cluster midway between two pairs with the lower id",
         1,
         {-3, 3, -0.5, 0.5},
         {{2, 3, 1, 2}, {0, 4, 3, 3}, {1, 5, 4, 4}}},
        {"among equally near pairs the one nearer the heap top merges first",
         1,
         {0, 10, 11, -1},
         {{1, 2, 1, 2}, {0, 3, 1, 2}, {4, 5, 11, 4}}},
        {"an entry moving up the heap stops below an equal bound",
         1,
         {4, 5, 2, 8, 1, 7},
         {{0, 1, 1, 2}, {2, 4, 1, 2}, {3, 5, 1, 2}, {6, 8, 3, 4}, {7, 9, 4.5, 6}}},
        {"two pairs, then the pair of pairs",
         1,
         {0, 1, 10, 11},
         {{0, 1, 1, 2}, {2, 3, 1, 2}, {4, 5, 10, 4}}},
        {"a point at infinity joins last at infinite distance",
         1,
         {0, 1, kInf},
         {{0, 1, 1, 2}, {2, 3, kInf, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::size_t n = c.points.size() / c.dim;
        const Outcome outcome = cluster(c.points, c.dim);
        ASSERT_EQ(outcome.status, 0);
        expectRowsEqual(rowsOf(outcome.out, n), c.expected);
        // Starts right after the n - 1 matrix rows, so a write into the spare row is caught.
        expectUntouched(outcome.out, 4 * (n - 1));
    }
}

TEST(CentroidLinkageDendrogram, MatchesBruteForceCentroidLinkage) {
    struct Case {
        std::string behaviour;
        std::size_t n;
        std::size_t dim;
        Layout layout;
        unsigned seed;
    };
    const std::vector<Case> cases = {
        {"three points", 3, 4, Layout::uniform, 5},
        {"points on a line", 80, 1, Layout::uniform, 4},
        {"scattered points in the plane", 60, 2, Layout::uniform, 1},
        {"scattered points in ten dimensions", 90, 10, Layout::uniform, 2},
        {"tight blobs, where merged centroids overtake old neighbours", 150, 3, Layout::blobs, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Random real values make exact ties very unlikely, and that matters because the reference
        // may break them differently. For the points 4, 5, 2, 8, 1, 7 it would merge cluster 6
        // with 7, where the worked example expects 6 with 8.
        const std::vector<double> points = randomPoints(c.n, c.dim, c.layout, c.seed);
        const Outcome outcome = cluster(points, c.dim);
        ASSERT_EQ(outcome.status, 0);
        expectRowsEqual(rowsOf(outcome.out, c.n), bruteForceCentroidLinkage(points, c.dim));
    }
}

TEST(CentroidLinkageDendrogram, ConcurrentRunsGiveTheSameMatrix) {
    const std::vector<double> points = randomPoints(200, 3, Layout::blobs, 7);
    const Outcome serial = cluster(points, 3);
    ASSERT_EQ(serial.status, 0);
    // Sized before the threads start, so the references they capture stay valid. Each thread
    // writes to its own element, and the shared points are only read.
    std::vector<Outcome> outcomes(4);
    std::vector<std::thread> threads;
    for (Outcome& outcome : outcomes) {
        threads.emplace_back([&points, &outcome] { outcome = cluster(points, 3); });
    }
    // An outcome may be read only once its thread has finished, and destroying a std::thread that
    // is still joinable ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.status, 0);
        // Exact equality, spare row included: a result that depended on the other runs, even in
        // its rounding, would fail.
        EXPECT_EQ(outcome.out, serial.out);
    }
}

TEST(CentroidLinkageFailures, NaNDistanceFailsWithOutputUntouched) {
    struct Case {
        std::string behaviour;
        uint64_t dim;
        std::vector<double> points;
    };
    // In the last case the distances are infinite, not NaN, until inf and -inf merge and their
    // mean becomes NaN. That failure comes after a merge, so the untouched output shows that rows
    // are not written to the caller's buffer as they are found.
    const std::vector<Case> cases = {
        {"NaN in the first point", 2, {kNaN, 0, 1, 1}},
        {"NaN in the last coordinate of the last point", 3, {0, 0, 0, 1, 1, 1, 2, 2, kNaN}},
        {"NaN in a point in the middle", 1, {0, 5, kNaN, 7, 9}},
        {"NaN among points compared four at a time", 1, {0, 1, 2, 3, 4, 5, kNaN, 7, 8}},
        {"opposite infinities meet in a NaN centroid", 1, {kInf, -kInf, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const Outcome outcome = cluster(c.points, c.dim);
        EXPECT_EQ(outcome.status, 5);
        expectUntouched(outcome.out);
    }
}

using fastcluster::detail::binary_min_heap;
using fastcluster::detail::doubly_linked_list;

void expectHeapOrdered(const binary_min_heap& heap, const std::vector<double>& values,
                       const std::set<int32_t>& expectedIds) {
    std::set<int32_t> ids;
    for (int32_t position = 0; position < heap.size(); ++position) {
        ids.insert(heap.id_at(position));
        if (position > 0) {
            // The children of position p are at 2p + 1 and 2p + 2, so this division finds the
            // parent: positions 5 and 6 both give 2. Equal keys are allowed between parent and
            // child.
            const int32_t parent = heap.id_at((position - 1) / 2);
            ASSERT_LE(values[static_cast<std::size_t>(parent)],
                      values[static_cast<std::size_t>(heap.id_at(position))])
                << "at position " << position;
        }
    }
    // Catches ids that were lost or left behind, which the order check alone would miss.
    EXPECT_EQ(ids, expectedIds);
}

TEST(CentroidLinkageHeap, StaysOrderedThroughRemoveReplaceAndGrowth) {
    constexpr int32_t kSize = 40;
    std::mt19937 generator(11);
    std::uniform_int_distribution<int> value(0, 20); // small range: plenty of equal keys
    // Indexed by id. Ids start at 1 and the 39 rounds of the loop add 39 new ones, so the highest
    // is 79, within the 120 entries.
    std::vector<double> values(3 * kSize);
    std::set<int32_t> ids;
    for (int32_t id = 1; id <= kSize; ++id) {
        values[static_cast<std::size_t>(id)] = value(generator);
        ids.insert(id);
    }
    // The heap covers ids 1 to 40 and takes its keys from values. The keys are filled in without
    // regard to order, so the first check has to wait until heapify() has run.
    binary_min_heap heap(values, kSize, 1);
    heap.heapify();
    expectHeapOrdered(heap, values, ids);
    int32_t nextId = kSize + 1;
    // Each round removes one id and swaps another for a new one, so the set shrinks by one and
    // does not become empty. pick() relies on that: for an empty set, size() - 1 would wrap round.
    while (ids.size() > 1) {
        const auto pick = [&] {
            auto it = ids.begin();
            std::advance(it,
                         std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(generator));
            return *it;
        };
        const int32_t top = heap.top();
        // The key is raised in the vector first, and the heap is then told only the id. The
        // increase can be 0, so the entry may keep its place or sink, but the key does not fall.
        values[static_cast<std::size_t>(top)] += value(generator);
        heap.update_geq(top);
        expectHeapOrdered(heap, values, ids);

        const int32_t removed = pick();
        heap.remove(removed);
        ids.erase(removed);
        expectHeapOrdered(heap, values, ids);

        const int32_t replaced = pick();
        // The new key goes in through the call. The test does not write values[nextId] itself, yet
        // the next check reads the key from there.
        heap.replace(replaced, nextId, value(generator));
        ids.erase(replaced);
        ids.insert(nextId++);
        expectHeapOrdered(heap, values, ids);
    }
}

TEST(CentroidLinkageList, WalksTheRemainingIdsInIncreasingOrder) {
    constexpr int32_t kIds = 8;
    doubly_linked_list list(kIds);
    std::set<int32_t> remaining;
    for (int32_t id = 0; id < kIds; ++id) {
        remaining.insert(id);
    }
    // First element twice in a row, the last id, then ids in the middle.
    for (const int32_t removed : {0, 1, 7, 4, 3, 5}) {
        SCOPED_TRACE("after removing " + std::to_string(removed));
        list.remove(removed);
        remaining.erase(removed);
        std::vector<int32_t> walked;
        // kIds, one past the last id, marks the end of the walk. Once 7 is removed, 6 has to lead
        // straight to 8, and once 0 and 1 are gone, first() has to give 2.
        for (int32_t id = list.first(); id < kIds; id = list.successor(id)) {
            walked.push_back(id);
        }
        EXPECT_EQ(walked, std::vector<int32_t>(remaining.begin(), remaining.end()));
        // Asks about removed ids as well, so is_inactive has to answer for ids that the walk no
        // longer reaches.
        for (int32_t id = 0; id < kIds; ++id) {
            EXPECT_EQ(list.is_inactive(id), !remaining.contains(id)) << "id " << id;
        }
    }
}

} // namespace
