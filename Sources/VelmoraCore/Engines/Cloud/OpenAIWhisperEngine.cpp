/*
 * Binds the shared cloud speech engine to OpenAI's fixed name, path, 120 s timeout and 25 MiB
 * limit, passing on the caller's key, model, consent, endpoints and transport.
 */
#include "OpenAIWhisperEngine.h"

#include <utility>

namespace velmora {

OpenAIWhisperEngine::OpenAIWhisperEngine(QString apiKey, QString model,
                                         CloudProviderConsent consent, ProviderEndpoints endpoints,
                                         ProviderHTTPTransport& transport)
    : CloudSpeechEngine(CloudProvider::openAI, providerName, endpointPath, requestTimeoutSeconds,
                        maximumFileSizeMB, std::move(apiKey), std::move(model), std::move(consent),
                        std::move(endpoints), transport) {}

} // namespace velmora
