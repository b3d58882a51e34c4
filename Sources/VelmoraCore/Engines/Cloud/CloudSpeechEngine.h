#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"
#include "VelmoraCore/Providers/ProviderHTTPRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

class ProviderHTTPTransport;

// What the cloud speech-to-text engines of the built-in providers share: the
// key, model and consent store they were made with, the provider's endpoint,
// and the steps of a transcription. transcribe runs on the main thread (the
// transport's); the engine is immutable and may be used for several files.
//
// transcribe checks, in this order and before anything is sent: the key
// (TranscriptionError::missingAPIKey without touching the file), the audio
// (at least 0.1 s), reading the file, the size limit where the provider has
// one (TranscriptionError::audioFileTooLarge), the user's consent for the
// provider (CloudProviderConsentError). It then sends the request with one
// retry (CloudTranscriptionSupport::performRequest) and returns the reply's
// text unchanged, with the requested language, the seconds the exchange took
// as the duration, and the good quality report.
class CloudSpeechEngine : public TranscriptionEngine {
public:
    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    const QString& apiKey() const { return apiKey_; }
    const QString& model() const { return model_; }
    const CloudProviderConsent& consent() const { return consent_; }
    // The provider's host followed by the engine's endpoint path.
    QString endpointURL() const;

protected:
    // transport carries the uploads and must outlive the engine.
    CloudSpeechEngine(CloudProvider provider, QString providerName, QString endpointPath,
                      double requestTimeoutSeconds, std::optional<qint64> maximumFileSizeMB,
                      QString apiKey, QString model, CloudProviderConsent consent,
                      ProviderEndpoints endpoints, ProviderHTTPTransport& transport);

    // The request carrying the audio. By default the OpenAI-style multipart
    // upload to endpointURL.
    virtual ProviderHTTPRequest makeUploadRequest(const QByteArray& audioData,
                                                  const std::optional<QString>& language) const;
    // The text, language and segments of the provider's 200 reply. By
    // default read as OpenAITranscriptionResponse (text and language).
    virtual TranscriptionResult readReply(const QByteArray& body) const;

private:
    CloudProvider provider_;
    QString providerName_;
    QString endpointPath_;
    double requestTimeoutSeconds_;
    std::optional<qint64> maximumFileSizeMB_;
    QString apiKey_;
    QString model_;
    CloudProviderConsent consent_;
    ProviderEndpoints endpoints_;
    ProviderHTTPTransport& transport_;
};

} // namespace velmora
