#pragma once

#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The three arrays in which a cache-aware streaming encoder carries its
// left context from one chunk to the next: the attention layers' channel
// cache, the convolution layers' time cache and the length cache.
namespace kestrune::EncoderCacheManager {

struct CacheConfig {
    std::vector<std::int64_t> channelShape;
    std::vector<std::int64_t> timeShape;
    std::vector<std::int64_t> lenShape;

    friend bool operator==(const CacheConfig&, const CacheConfig&) = default;
};

struct Caches {
    ml::MLMultiArray channel;
    ml::MLMultiArray time;
    ml::MLMultiArray len;
};

// The caches an encoder output holds, each absent when the output has no
// multi-array of that name.
struct ExtractedCaches {
    std::optional<ml::MLMultiArray> channel;
    std::optional<ml::MLMultiArray> time;
    std::optional<ml::MLMultiArray> len;
};

// A new array of that shape and type with every element 0. A failure to
// create it (a negative extent, no memory) is passed on.
ml::MLMultiArray createZeroArray(const std::vector<std::int64_t>& shape,
                                 ml::MLMultiArrayDataType dataType);

// Float32 zeros for the channel and time caches and Int32 zeros for the
// length cache, made in that order; the first failure is passed on.
Caches createInitialCaches(const CacheConfig& config);

// Looks the three names up independently; never fails.
ExtractedCaches extractCachesFromOutput(const ml::MLFeatureProvider& output,
                                        std::string_view channelKey, std::string_view timeKey,
                                        std::string_view lenKey);

} // namespace kestrune::EncoderCacheManager
