/*
 * Holds what the cloud engines have in common and fails every transcription: first on an empty
 * key, otherwise with a message naming the provider.
 */
#include "CloudSpeechEngine.h"

#include "TranscriptionError.h"

#include <utility>

namespace velmora {

CloudSpeechEngine::CloudSpeechEngine(CloudProvider provider, QString providerName,
                                     QString endpointPath, QString apiKey, QString model,
                                     CloudProviderConsent consent, ProviderEndpoints endpoints)
    : provider_(provider)
    , providerName_(std::move(providerName))
    , endpointPath_(std::move(endpointPath))
    , apiKey_(std::move(apiKey))
    , model_(std::move(model))
    , consent_(std::move(consent))
    , endpoints_(std::move(endpoints)) {}

QCoro::Task<TranscriptionResult> CloudSpeechEngine::transcribe(std::filesystem::path /*audioFile*/,
                                                               std::optional<QString> /*language*/,
                                                               std::stop_token /*stopToken*/) {
    if (apiKey_.isEmpty()) {
        throw TranscriptionError::missingAPIKey();
    }
    throw TranscriptionError::transcriptionFailed(QStringLiteral("Cloud transcription with ") +
                                                  providerName_ +
                                                  QStringLiteral(" is not available yet."));
    // Never reached, but the co_return makes this function a coroutine, so the errors above
    // surface when the task is awaited, not at the call.
    co_return TranscriptionResult();
}

// Plain concatenation: the path has to bring its own leading slash, as in "/v1/listen".
QString CloudSpeechEngine::endpointURL() const {
    return endpoints_.host(provider_) + endpointPath_;
}

} // namespace velmora
