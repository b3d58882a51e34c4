/*
 * Turns one audio file into one multipart upload and maps the JSON reply to a TranscriptionResult.
 * The file is read and measured first, then the form is built, sent through the shared transport
 * and decoded. Reading, sending and retrying are left to CloudTranscriptionSupport.
 */
#include "OpenAICompatibleTranscriptionEngine.h"

#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/Cloud/OpenAICompatibleTranscriptionResponse.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <utility>

namespace velmora {

OpenAICompatibleTranscriptionEngine::OpenAICompatibleTranscriptionEngine(
    QString apiKey, QString model, QString endpointURL, QString providerName,
    std::optional<qint64> maxFileSizeMB, double timeoutInterval, ProviderHTTPTransport& transport)
    : apiKey_(std::move(apiKey))
    , model_(std::move(model))
    , endpointURL_(std::move(endpointURL))
    , providerName_(std::move(providerName))
    , maxFileSizeMB_(maxFileSizeMB)
    , timeoutInterval_(timeoutInterval)
    , transport_(transport) {}

QCoro::Task<TranscriptionResult> OpenAICompatibleTranscriptionEngine::transcribe(
    std::filesystem::path audioFile, std::optional<QString> language, std::stop_token stopToken) {
    namespace Support = CloudTranscriptionSupport;
    QByteArray audioData = Support::readAudioForUpload(apiKey_, audioFile);
    // Measured before the form is built, so a refused file costs neither a second copy of the
    // audio nor a request.
    if (maxFileSizeMB_) {
        Support::validateFileSize(audioData, *maxFileSizeMB_);
    }
    ProviderHTTPRequest request = Support::makeMultipartRequest(
        endpointURL_, apiKey_, model_, audioData, language, timeoutInterval_);
    // The request's body is the only copy of the audio from here.
    audioData = QByteArray();

    ProviderHTTPTransport& http = transport_;
    // Taken before the exchange starts, so the fallback duration below includes any retries.
    const ContinuousClock::Instant start = http.clock().now();
    QCoro::Task<QByteArray> exchange = Support::performRequest(
        http, std::move(request), providerName_, Support::retries, std::move(stopToken));
    const QByteArray body = co_await std::move(exchange);
    OpenAICompatibleTranscriptionResponse reply =
        OpenAICompatibleTranscriptionResponse::fromJson(body);

    TranscriptionResult result;
    result.text = std::move(reply.text);
    result.language = std::move(reply.language);
    // Moved only here because the request above still needed the language.
    result.requestedLanguage = std::move(language);
    // value_or evaluates its argument first, so the clock is read even when the reply has a
    // duration.
    result.duration = reply.duration.value_or(Support::secondsSince(http.clock(), start));
    result.segments = std::move(reply.segments);
    co_return result;
}

} // namespace velmora
