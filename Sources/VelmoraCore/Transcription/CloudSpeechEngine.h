#pragma once

#include "TranscriptionEngine.h"
#include "VelmoraCore/Configuration/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Configuration/Providers/ProviderEndpoints.h"
#include "VelmoraCore/Services/Enhancement/CloudProvider.h"

#include <QString>

namespace velmora {

// What the cloud speech-to-text engines share: the key, model and consent
// store they were made with, and the provider's endpoint. Usable from any
// thread.
//
// Without a key, transcribe fails with TranscriptionError::missingAPIKey
// before touching the file or the network. Uploading is not part of this
// build yet: with a key, transcribe fails with
// TranscriptionError::transcriptionFailed saying so.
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
    CloudSpeechEngine(CloudProvider provider, QString providerName, QString endpointPath,
                      QString apiKey, QString model, CloudProviderConsent consent,
                      ProviderEndpoints endpoints);

private:
    CloudProvider provider_;
    QString providerName_;
    QString endpointPath_;
    QString apiKey_;
    QString model_;
    CloudProviderConsent consent_;
    ProviderEndpoints endpoints_;
};

} // namespace velmora
