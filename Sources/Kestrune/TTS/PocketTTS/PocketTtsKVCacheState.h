#pragma once

#include "Kestrune/ML/MLMultiArray.h"

#include <optional>
#include <vector>

namespace kestrune::PocketTtsSynthesizer {

// The flow language model's attention caches, kept outside the models: each
// call takes them as inputs and hands the advanced ones back. Element i of
// every list belongs to layer i. The arrays are handles, so copying the
// value shares them; cloneKVCacheState() makes an independent copy.
struct KVCacheState {
    // Combined layout: the stacked key and value cache [2, 1, 512, 16, 64].
    // Split layout: the key cache [1, 512, 16, 64].
    std::vector<ml::MLMultiArray> caches;
    // Split layout only: the value caches; absent in the combined layout.
    std::optional<std::vector<ml::MLMultiArray>> vCaches;
    // The filled slot count of each layer, a one-element array.
    std::vector<ml::MLMultiArray> positions;
};

} // namespace kestrune::PocketTtsSynthesizer
