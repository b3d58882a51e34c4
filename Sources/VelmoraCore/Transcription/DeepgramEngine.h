#pragma once

#include "CloudSpeechEngine.h"

namespace velmora {

// The cloud engine of Deepgram: sends the audio file itself as the request
// body, with the recognition options in the query.
class DeepgramEngine final : public CloudSpeechEngine {
public:
    static inline const QString providerName = QStringLiteral("Deepgram");
    static inline const QString endpointPath = QStringLiteral("/v1/listen");
    static constexpr double requestTimeoutSeconds = 120;
    // No size limit: the whole file is sent however large it is.

    DeepgramEngine(QString apiKey, QString model, CloudProviderConsent consent,
                   ProviderEndpoints endpoints = {});
};

} // namespace velmora
