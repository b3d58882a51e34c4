/*
 * Picks the route by priority: a key wins even when a local model is available, and the provider
 * is carried along in each outcome.
 */
#include "CloudTranscriptionSelection.h"

namespace velmora {

CloudTranscriptionSelection CloudTranscriptionSelection::resolve(CloudProvider provider,
                                                                 bool hasAPIKey,
                                                                 bool localModelAvailable) {
    if (hasAPIKey) {
        return useCloud(provider);
    }
    return localModelAvailable ? fallbackToLocal(provider) : requiresAPIKey(provider);
}

} // namespace velmora
