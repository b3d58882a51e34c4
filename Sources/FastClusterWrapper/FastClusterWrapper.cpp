/*
 * Exposes centroid linkage through a C function that reports its outcome as a status number.
 * Arguments are checked first, because the clustering code works with 32-bit counts and needs at
 * least two points. The merges are computed in full before the first output row is written, so a
 * failed computation leaves the output alone. Exceptions are turned into statuses here and do not
 * cross the C boundary.
 */
#include "FastClusterWrapper.h"

#include "CentroidDissimilarity.h"
#include "CentroidLinkage.h"

#include <algorithm>
#include <exception>
#include <new>
#include <span>

namespace {

enum class Status : int32_t {
    success = 0,
    invalidArgument = 1,
    tooLarge = 2,
    outputTooSmall = 3,
    outOfMemory = 4,
    computationFailed = 5,
    unknownFailure = 255,
};

constexpr int32_t toRawValue(Status status) {
    return static_cast<int32_t>(status);
}

// Counts below 2^31 convert to int32_t without loss.
constexpr uint64_t kSizeLimit = uint64_t{1} << 31;
constexpr uint64_t kColumns = 4;

Status checkArguments(const double* data, uint64_t n, uint64_t dim, const double* out,
                      uint64_t outLen) {
    if (data == nullptr || out == nullptr) {
        return Status::invalidArgument;
    }
    // Zero points succeed whatever dim and outLen are, but null pointers have already been
    // rejected. Returning here also keeps n - 1 below from wrapping around.
    if (n == 0) {
        return Status::success;
    }
    if (dim == 0) {
        return Status::invalidArgument;
    }
    if (n >= kSizeLimit || dim >= kSizeLimit) {
        return Status::tooLarge;
    }
    // Five points need 4 * 4 = 16 values; with n below 2^31 the product cannot overflow 64 bits.
    if (outLen < kColumns * (n - 1)) {
        return Status::outputTooSmall;
    }
    return Status::success;
}

// Writes one row per merge: smaller id, larger id, distance, size of the new
// cluster. Sizes of earlier clusters are read back from the rows written.
void writeLinkageMatrix(std::span<const fastcluster::detail::Merge> merges, int32_t n,
                        double* out) {
    // Cluster n + k was created by row k, whose last column holds its size: with n = 4, id 5 reads
    // out[7]. That row must already be written, which holds because a merge refers only to earlier
    // clusters.
    const auto clusterSize = [n, out](int32_t id) {
        return id < n ? 1.0 : out[static_cast<std::size_t>(id - n) * kColumns + 3];
    };
    double* row = out;
    for (const auto& merge : merges) {
        row[0] = static_cast<double>(std::min(merge.first, merge.second));
        row[1] = static_cast<double>(std::max(merge.first, merge.second));
        row[2] = merge.distance;
        row[3] = clusterSize(merge.first) + clusterSize(merge.second);
        row += kColumns;
    }
}

Status computeCentroidLinkage(const double* data, int32_t n, int32_t dim, double* out) {
    try {
        const auto merges = fastcluster::detail::centroid_linkage(data, n, dim);
        writeLinkageMatrix(merges, n, out);
        // The handler for std::bad_alloc has to precede the one for its base std::exception.
        // nan_error has no such base and would end up as unknownFailure without its own handler.
        return Status::success;
    } catch (const std::bad_alloc&) {
        return Status::outOfMemory;
    } catch (const fastcluster::detail::nan_error&) {
        return Status::computationFailed;
    } catch (const std::exception&) {
        return Status::computationFailed;
    } catch (...) {
        return Status::unknownFailure;
    }
}

} // namespace

extern "C" int32_t fastcluster_compute_centroid_linkage(const double* data, uint64_t n,
                                                        uint64_t dim, double* out,
                                                        uint64_t outLen) {
    // A single point has no merges, so it returns success with nothing written.
    if (const Status status = checkArguments(data, n, dim, out, outLen);
        status != Status::success || n <= 1) {
        return toRawValue(status);
    }
    return toRawValue(
        computeCentroidLinkage(data, static_cast<int32_t>(n), static_cast<int32_t>(dim), out));
}
