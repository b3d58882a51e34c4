/*
 * Binds the shared cloud engine to Groq, moving the caller's key, model, consent and endpoints
 * into the base.
 */
#include "GroqEngine.h"

#include <utility>

namespace velmora {

GroqEngine::GroqEngine(QString apiKey, QString model, CloudProviderConsent consent,
                       ProviderEndpoints endpoints)
    : CloudSpeechEngine(CloudProvider::groq, providerName, endpointPath, std::move(apiKey),
                        std::move(model), std::move(consent), std::move(endpoints)) {}

} // namespace velmora
