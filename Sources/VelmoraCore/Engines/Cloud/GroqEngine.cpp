/*
 * Binds the shared cloud speech engine to Groq's fixed name, path, 300 s timeout and 25 MiB limit,
 * passing on the caller's key, model, consent and endpoints.
 */
#include "GroqEngine.h"

#include <utility>

namespace velmora {

GroqEngine::GroqEngine(QString apiKey, QString model, CloudProviderConsent consent,
                       ProviderEndpoints endpoints, ProviderHTTPTransport& transport)
    : CloudSpeechEngine(CloudProvider::groq, providerName, endpointPath, requestTimeoutSeconds,
                        maximumFileSizeMB, std::move(apiKey), std::move(model), std::move(consent),
                        std::move(endpoints), transport) {}

} // namespace velmora
