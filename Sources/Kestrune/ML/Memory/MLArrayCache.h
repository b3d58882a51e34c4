#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune::ml {

// Reusable aligned arrays, kept per shape and element type so that large
// model inputs are not allocated again for every chunk. Arrays are zeroed
// when they come back, so handing one out stays cheap. The operations run
// one at a time; any thread may call them.
class MLArrayCache {
public:
    struct CacheKey {
        std::vector<std::int64_t> shape;
        MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;

        friend auto operator<=>(const CacheKey&, const CacheKey&) = default;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };

    // The total budget of cached arrays, shared evenly by the keys in use.
    explicit MLArrayCache(std::size_t maxCacheSize = 100) : maxCacheSize_(maxCacheSize) {}
    MLArrayCache(const MLArrayCache&) = delete;
    MLArrayCache& operator=(const MLArrayCache&) = delete;

    std::size_t maxCacheSize() const { return maxCacheSize_; }

    // The array given back last for this shape and type, all zeros; or a new
    // zero-filled aligned one, which the cache does not record. Throws
    // ANEMemoryUtils::ANEMemoryError when a new array cannot be made.
    MLMultiArray getArray(const std::vector<std::int64_t>& shape, MLMultiArrayDataType dataType);

    // Zeroes the array and keeps it for its shape and type, unless that key
    // already holds its share of the budget (the budget divided by the
    // number of keys); then the array is dropped.
    void returnArray(MLMultiArray array);

    // Makes fresh arrays for each shape and type: 5 when one pair is given,
    // otherwise min(budget / pairs, 5); they replace the key's list. A pair
    // whose arrays cannot all be made is skipped and keeps its entry.
    void
    prewarm(const std::vector<std::pair<std::vector<std::int64_t>, MLMultiArrayDataType>>& shapes);

    // Drops every key and every cached array.
    void clear();

    // How many arrays are cached for the shape and type; nothing when the
    // key is not in the cache at all.
    std::optional<std::size_t> cachedCount(const std::vector<std::int64_t>& shape,
                                           MLMultiArrayDataType dataType) const;

private:
    const std::size_t maxCacheSize_;
    mutable std::mutex mutex_;
    std::map<CacheKey, std::vector<MLMultiArray>, std::less<>> cache_;
};

// The process's cache, budget 100, made on first use.
MLArrayCache& sharedMLArrayCache();

} // namespace kestrune::ml
