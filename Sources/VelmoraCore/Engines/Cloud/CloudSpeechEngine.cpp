/*
 * Carries one recording through a cloud transcription: transcribe fixes the order of checks,
 * upload and reply handling, while the virtual makeUploadRequest and readReply supply the
 * provider's wire format. The bytes go from file to request to reply body to result, and the
 * exchange with its retry is left to performRequest. transcribe assigns no member, so what belongs
 * to one call stays in its coroutine.
 */
#include "CloudSpeechEngine.h"

#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/Cloud/OpenAITranscriptionResponse.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <utility>

namespace velmora {

CloudSpeechEngine::CloudSpeechEngine(CloudProvider provider, QString providerName,
                                     QString endpointPath, double requestTimeoutSeconds,
                                     std::optional<qint64> maximumFileSizeMB, QString apiKey,
                                     QString model, CloudProviderConsent consent,
                                     ProviderEndpoints endpoints, ProviderHTTPTransport& transport)
    : provider_(provider)
    , providerName_(std::move(providerName))
    , endpointPath_(std::move(endpointPath))
    , requestTimeoutSeconds_(requestTimeoutSeconds)
    , maximumFileSizeMB_(maximumFileSizeMB)
    , apiKey_(std::move(apiKey))
    , model_(std::move(model))
    , consent_(std::move(consent))
    , endpoints_(std::move(endpoints))
    , transport_(transport) {}

QCoro::Task<TranscriptionResult> CloudSpeechEngine::transcribe(std::filesystem::path audioFile,
                                                               std::optional<QString> language,
                                                               std::stop_token stopToken) {
    namespace Support = CloudTranscriptionSupport;
    QByteArray audioData = Support::readAudioForUpload(apiKey_, audioFile);
    if (maximumFileSizeMB_) {
        Support::validateFileSize(audioData, *maximumFileSizeMB_);
    }
    consent_.requireAcknowledgement(provider_, CloudProviderConsentContentType::transcriptionAudio);
    ProviderHTTPRequest request = makeUploadRequest(audioData, language);
    // From here the request holds what is sent: a multipart body is the
    // file's second copy only while it is built.
    audioData = QByteArray();

    ProviderHTTPTransport& http = transport_;
    // Taken after the file is read and the request built: the duration covers the attempts and the
    // pause between them, not the local preparation.
    const ContinuousClock::Instant start = http.clock().now();
    // request and stopToken are moved away here and must not be used further down.
    QCoro::Task<QByteArray> exchange = Support::performRequest(
        http, std::move(request), providerName_, Support::retries, std::move(stopToken));
    const QByteArray body = co_await std::move(exchange);
    TranscriptionResult result = readReply(body);
    // Set after readReply, so these three fields replace whatever an override put there; the
    // language the provider reported stays apart in result.language.
    result.requestedLanguage = std::move(language);
    result.duration = Support::secondsSince(http.clock(), start);
    result.qualityReport = TranscriptionQualityReport::good();
    co_return result;
}

// Joins the two as they are and adds no slash; Deepgram's path "/v1/listen" brings its own.
QString CloudSpeechEngine::endpointURL() const {
    return endpoints_.host(provider_) + endpointPath_;
}

ProviderHTTPRequest
CloudSpeechEngine::makeUploadRequest(const QByteArray& audioData,
                                     const std::optional<QString>& language) const {
    return CloudTranscriptionSupport::makeMultipartRequest(
        endpointURL(), apiKey_, model_, audioData, language, requestTimeoutSeconds_);
}

TranscriptionResult CloudSpeechEngine::readReply(const QByteArray& body) const {
    OpenAITranscriptionResponse reply = OpenAITranscriptionResponse::fromJson(body);
    TranscriptionResult result;
    result.text = std::move(reply.text);
    result.language = std::move(reply.language);
    return result;
}

} // namespace velmora
