/*
 * Adapts the shared transcription steps to Deepgram by overriding how the request is built and how
 * the reply is read. CloudSpeechEngine::transcribe calls makeUploadRequest, which hands over to
 * makeRequest, and later gives the body of the 200 answer to readReply. The options travel in the
 * URL, so the body stays the bare audio and needs no multipart framing.
 */
#include "DeepgramEngine.h"

#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/Cloud/DeepgramResponse.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QStringList>

#include <utility>

namespace velmora {
namespace {

// name=value with the value percent-encoded whole, so "&", "=", "#", "+"
// and spaces stay part of it.
QString queryItem(const QString& name, const QString& value) {
    // The value "a&b c" becomes "a%26b%20c". The encoded text is pure ASCII, so fromLatin1 loses
    // nothing; the name is inserted unencoded and must already be fit for a query.
    return name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

DeepgramEngine::DeepgramEngine(QString apiKey, QString model, CloudProviderConsent consent,
                               ProviderEndpoints endpoints, ProviderHTTPTransport& transport)
    : CloudSpeechEngine(CloudProvider::deepgram, providerName, endpointPath, requestTimeoutSeconds,
                        std::nullopt, std::move(apiKey), std::move(model), std::move(consent),
                        std::move(endpoints), transport) {}

ProviderHTTPRequest DeepgramEngine::makeRequest(const QByteArray& audioData,
                                                const std::optional<QString>& language) const {
    std::optional<QUrl> url = ProviderHTTPTransport::urlFromText(endpointURL());
    if (!url) {
        throw CloudTranscriptionSupport::requestError(QStringLiteral("Invalid Deepgram API URL"));
    }
    QStringList query{
        queryItem(QStringLiteral("model"), model()),
        QStringLiteral("detect_language=true"),
        QStringLiteral("smart_format=true"),
        QStringLiteral("filler_words=false"),
    };
    if (language && !language->isEmpty()) {
        query.append(queryItem(QStringLiteral("language"), *language));
    }
    // Replaces any query the endpoint already had. The items are encoded beforehand, and
    // StrictMode makes QUrl reject malformed text instead of repairing it, which the validity
    // check below then detects.
    url->setQuery(query.join(u'&'), QUrl::StrictMode);
    if (!url->isValid()) {
        throw CloudTranscriptionSupport::requestError(
            QStringLiteral("Failed to construct Deepgram request URL"));
    }
    // QByteArray shares its data when copied, so setting the body does not duplicate the audio.
    return ProviderHTTPRequest{
        .method = QByteArrayLiteral("POST"),
        .url = std::move(*url),
        .headers = {{QByteArrayLiteral("Authorization"),
                     QByteArrayLiteral("Token ") + apiKey().toUtf8()},
                    {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("audio/wav")}},
        .body = audioData,
        .timeout = ContinuousClock::durationFromSeconds(requestTimeoutSeconds),
        .maximumResponseBytes = CloudTranscriptionSupport::maximumReplyBytes,
    };
}

ProviderHTTPRequest
DeepgramEngine::makeUploadRequest(const QByteArray& audioData,
                                  const std::optional<QString>& language) const {
    return makeRequest(audioData, language);
}

TranscriptionResult DeepgramEngine::readReply(const QByteArray& body) const {
    const DeepgramResponse reply = DeepgramResponse::fromJson(body);
    QString transcript = reply.firstTranscript();
    // Missing results, an empty channel list, a missing alternative and an empty text all arrive
    // here as an empty string and give the same error. The text is not trimmed, so one of spaces
    // alone passes.
    if (transcript.isEmpty()) {
        throw TranscriptionError::transcriptionFailed(QStringLiteral("No speech detected"));
    }
    TranscriptionResult result;
    result.text = std::move(transcript);
    // A non-empty transcript implies a first channel, so this merely unwraps it; its detected
    // language may still be absent.
    if (const std::optional<DeepgramResponse::DeepgramChannel> channel = reply.firstChannel()) {
        result.language = channel->detectedLanguage;
    }
    return result;
}

} // namespace velmora
