/*
 * Hands out aligned arrays, fresh or from a keyed pool, fills them with samples and makes views
 * onto them. Layout and bounds checks are left to ANEMemoryUtils, whose exceptions become
 * DiarizerError cases here. The pool methods keep bufferLock_ while they allocate, which works
 * because createAlignedArray does not take that non-recursive lock itself.
 */
#include "ANEMemoryOptimizer.h"

#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "MultiArrayCopy.h"

#include <algorithm>

namespace kestrune::ml {

MLMultiArray ANEMemoryOptimizer::createAlignedArray(const std::vector<std::int64_t>& shape,
                                                    MLMultiArrayDataType dataType) const {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const std::exception&) {
        // Catching std::exception also covers the std::invalid_argument thrown for a negative
        // extent, which is not an ANEMemoryError.
        throw DiarizerError(DiarizerError::Case::memoryAllocationFailed);
    }
}

MLMultiArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key,
                                                 const std::vector<std::int64_t>& shape,
                                                 MLMultiArrayDataType dataType) {
    const std::lock_guard lock(bufferLock_);
    const auto found = bufferPool_.find(key);
    if (found != bufferPool_.end() && found->second.shape() == shape &&
        found->second.dataType() == dataType) {
        return found->second;
    }
    // Allocating before the pool is touched keeps the old entry in place if this throws.
    MLMultiArray array = createAlignedArray(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

void ANEMemoryOptimizer::initializePooledBuffer(const std::string& key,
                                                const std::vector<std::int64_t>& shape,
                                                MLMultiArrayDataType dataType) {
    const std::lock_guard lock(bufferLock_);
    bufferPool_.insert_or_assign(key, createAlignedArray(shape, dataType));
}

void ANEMemoryOptimizer::clearBufferPool() {
    const std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

void ANEMemoryOptimizer::optimizedCopy(std::span<const float> samples, MLMultiArray& destination,
                                       std::int64_t offset, bool pad) {
    if (destination.dataType() != MLMultiArrayDataType::float32 || offset < 0 ||
        offset > destination.count()) {
        return;
    }
    // The offset check above keeps this from going negative. With 10 elements, offset 8 and 5
    // samples, 2 are copied and padding has nothing left to clear; with 1 sample, element 9 is
    // zeroed.
    const std::int64_t copied =
        std::min(static_cast<std::int64_t>(samples.size()), destination.count() - offset);
    copyContiguousInto(destination, offset, samples.data(), copied);
    if (pad) {
        zeroElements(destination, offset + copied, destination.count());
    }
}

MLMultiArray ANEMemoryOptimizer::createZeroCopyView(const MLMultiArray& source,
                                                    const std::vector<std::int64_t>& shape,
                                                    std::int64_t offset) {
    try {
        return ANEMemoryUtils::createZeroCopyView(source, offset, shape);
    } catch (const ANEMemoryUtils::ANEMemoryError&) {
        throw DiarizerError(DiarizerError::Case::invalidArrayBounds);
    }
}

} // namespace kestrune::ml
