/*
 * Passes OpenAI's provider value, name and endpoint path to the shared cloud constructor, along
 * with the caller's moved arguments.
 */
#include "OpenAIWhisperEngine.h"

#include <utility>

namespace velmora {

OpenAIWhisperEngine::OpenAIWhisperEngine(QString apiKey, QString model,
                                         CloudProviderConsent consent, ProviderEndpoints endpoints)
    : CloudSpeechEngine(CloudProvider::openAI, providerName, endpointPath, std::move(apiKey),
                        std::move(model), std::move(consent), std::move(endpoints)) {}

} // namespace velmora
