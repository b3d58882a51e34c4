/*
 * Binds the shared cloud engine to Deepgram; the class's static name and path are copied, the
 * caller's arguments moved.
 */
#include "DeepgramEngine.h"

#include <utility>

namespace velmora {

DeepgramEngine::DeepgramEngine(QString apiKey, QString model, CloudProviderConsent consent,
                               ProviderEndpoints endpoints)
    : CloudSpeechEngine(CloudProvider::deepgram, providerName, endpointPath, std::move(apiKey),
                        std::move(model), std::move(consent), std::move(endpoints)) {}

} // namespace velmora
