#pragma once

#include "VelmoraCore/Providers/CloudProvider.h"

namespace velmora {

// Whether a transcription with a cloud provider goes to the provider, falls
// back to a local model, or first needs the provider's API key.
struct CloudTranscriptionSelection {
    enum class Kind {
        useCloud,
        fallbackToLocal,
        requiresAPIKey,
    };

    Kind kind = Kind::useCloud;
    CloudProvider provider = CloudProvider::openAI;

    static CloudTranscriptionSelection useCloud(CloudProvider provider) {
        return {Kind::useCloud, provider};
    }
    static CloudTranscriptionSelection fallbackToLocal(CloudProvider provider) {
        return {Kind::fallbackToLocal, provider};
    }
    static CloudTranscriptionSelection requiresAPIKey(CloudProvider provider) {
        return {Kind::requiresAPIKey, provider};
    }

    // useCloud when a key is present, else fallbackToLocal when a local model
    // is available, else requiresAPIKey.
    static CloudTranscriptionSelection resolve(CloudProvider provider, bool hasAPIKey,
                                               bool localModelAvailable);

    bool operator==(const CloudTranscriptionSelection&) const = default;
};

} // namespace velmora
