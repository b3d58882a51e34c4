#include "NemotronMultilingualMelCache.h"
#include "StreamingNemotronMultilingualAsrManager.h"

namespace kestrune {

ml::MLMultiArray
StreamingNemotronMultilingualAsrManager::prependMelCache(const ml::MLMultiArray& chunkMel) const {
    std::optional<ml::MLMultiArray> melCache;
    NemotronMultilingualStreamingConfig geometry;
    {
        const std::lock_guard lock(stateMutex_);
        melCache = stream_.melCache;
        geometry = config_;
    }
    return NemotronMultilingualMelCache::prependMelCachePure(
        melCache, chunkMel, geometry.totalMelFrames, geometry.melFeatures, geometry.preEncodeCache);
}

ml::MLMultiArray
StreamingNemotronMultilingualAsrManager::extractMelCache(const ml::MLMultiArray& chunkMel) const {
    const NemotronMultilingualStreamingConfig geometry = config();
    return NemotronMultilingualMelCache::extractMelCachePure(chunkMel, geometry.melFeatures,
                                                             geometry.preEncodeCache);
}

} // namespace kestrune
