#include "OpenAIWhisperEngine.h"

#include "TranscriptionError.h"
#include "VelmoraCore/Services/CloudProvider.h"

#include <utility>

namespace velmora {

OpenAIWhisperEngine::OpenAIWhisperEngine(QString apiKey, QString model,
                                         CloudProviderConsent consent, ProviderEndpoints endpoints)
    : apiKey_(std::move(apiKey))
    , model_(std::move(model))
    , consent_(std::move(consent))
    , endpoints_(std::move(endpoints)) {}

QCoro::Task<TranscriptionResult>
OpenAIWhisperEngine::transcribe(std::filesystem::path /*audioFile*/,
                                std::optional<QString> /*language*/,
                                std::stop_token /*stopToken*/) {
    if (apiKey_.isEmpty()) {
        throw TranscriptionError::missingAPIKey();
    }
    throw TranscriptionError::transcriptionFailed(QStringLiteral("Cloud transcription with ") +
                                                  providerName +
                                                  QStringLiteral(" is not available yet."));
    co_return TranscriptionResult();
}

QString OpenAIWhisperEngine::endpointURL() const {
    return endpoints_.host(CloudProvider::openAI) + endpointPath;
}

} // namespace velmora
