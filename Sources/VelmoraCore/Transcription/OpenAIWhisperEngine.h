#pragma once

#include "TranscriptionEngine.h"
#include "VelmoraCore/Configuration/CloudProviderConsent.h"
#include "VelmoraCore/Configuration/ProviderEndpoints.h"

#include <QString>

namespace velmora {

// The cloud engine of OpenAI: uploads the audio file to the provider's
// transcription endpoint as a multipart form.
// Holds its key, model and consent store; usable from any thread.
//
// Without a key, transcribe fails with TranscriptionError::missingAPIKey
// before touching the file or the network. Uploading is not part of this
// build yet: with a key, transcribe fails with
// TranscriptionError::transcriptionFailed saying so.
class OpenAIWhisperEngine final : public TranscriptionEngine {
public:
    static inline const QString providerName = QStringLiteral("OpenAI");
    static inline const QString endpointPath = QStringLiteral("/v1/audio/transcriptions");
    static constexpr double requestTimeoutSeconds = 120;
    // Files of this many MiB or more are refused before anything is sent.
    static constexpr qint64 maximumFileSizeMB = 25;

    OpenAIWhisperEngine(QString apiKey, QString model, CloudProviderConsent consent,
                        ProviderEndpoints endpoints = {});

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    const QString& apiKey() const { return apiKey_; }
    const QString& model() const { return model_; }
    const CloudProviderConsent& consent() const { return consent_; }
    // The provider's host followed by endpointPath.
    QString endpointURL() const;

private:
    QString apiKey_;
    QString model_;
    CloudProviderConsent consent_;
    ProviderEndpoints endpoints_;
};

} // namespace velmora
