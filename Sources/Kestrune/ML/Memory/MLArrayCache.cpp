/*
 * Keeps lists of idle arrays in one mutex-guarded map keyed by shape and element type. Taking an
 * array pops the newest from its key's list or allocates one; returning it zeroes it and pushes it
 * back if the key is under its share. Prewarming fills lists ahead of use. Allocation and zeroing
 * happen outside the lock.
 */
#include "MLArrayCache.h"

#include "ANEMemoryUtils.h"
#include "MultiArrayCopy.h"

#include <algorithm>

namespace kestrune::ml {
namespace {

constexpr std::size_t prewarmedPerKey = 5;

} // namespace

MLMultiArray MLArrayCache::getArray(const std::vector<std::int64_t>& shape,
                                    MLMultiArrayDataType dataType) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = cache_.find(CacheKey{shape, dataType});
        // A key stays in the map after its last array is taken, so a found list can be empty, and
        // such a key still counts in the share returnArray computes.
        if (found != cache_.end() && !found->second.empty()) {
            MLMultiArray array = std::move(found->second.back());
            found->second.pop_back();
            return array;
        }
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(MLMultiArray array) {
    // Zeroed before the lock is taken, so other callers do not wait for it;
    // an array the cache then drops is released all the same.
    zeroElements(array, 0, array.count());
    CacheKey key{array.shape(), array.dataType()};
    const std::lock_guard lock(mutex_);
    // With budget 100 and 3 keys the limit is 33. A new key is not yet counted, and the max avoids
    // dividing by zero on an empty map. With more keys than budget the limit is 0 and the array is
    // dropped.
    const std::size_t limit = maxCacheSize_ / std::max<std::size_t>(cache_.size(), 1);
    const auto found = cache_.find(key);
    const std::size_t held = found != cache_.end() ? found->second.size() : 0;
    if (held >= limit) {
        return;
    }
    cache_[std::move(key)].push_back(std::move(array));
}

void MLArrayCache::prewarm(
    const std::vector<std::pair<std::vector<std::int64_t>, MLMultiArrayDataType>>& shapes) {
    if (shapes.empty()) {
        return;
    }
    const std::size_t perKey = shapes.size() == 1
                                   ? prewarmedPerKey
                                   : std::min(maxCacheSize_ / shapes.size(), prewarmedPerKey);
    for (const auto& [shape, dataType] : shapes) {
        std::vector<MLMultiArray> arrays;
        try {
            for (std::size_t i = 0; i < perKey; ++i) {
                arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
            }
        } catch (const std::exception&) {
            // Arrays already made for this pair are released, and the remaining pairs are still
            // tried.
            continue;
        }
        const std::lock_guard lock(mutex_);
        cache_.insert_or_assign(CacheKey{shape, dataType}, std::move(arrays));
    }
}

void MLArrayCache::clear() {
    const std::lock_guard lock(mutex_);
    cache_.clear();
}

std::optional<std::size_t> MLArrayCache::cachedCount(const std::vector<std::int64_t>& shape,
                                                     MLMultiArrayDataType dataType) const {
    const std::lock_guard lock(mutex_);
    const auto found = cache_.find(CacheKey{shape, dataType});
    if (found == cache_.end()) {
        return std::nullopt;
    }
    return found->second.size();
}

MLArrayCache& sharedMLArrayCache() {
    // Never destroyed: a recognizer's background prewarming can still be
    // filling it while the process exits and destroys its statics.
    static MLArrayCache& cache = *new MLArrayCache(100);
    return cache;
}

} // namespace kestrune::ml
