#pragma once

#include "VelmoraCore/Engines/Cloud/CloudSpeechEngine.h"

namespace velmora {

// The cloud engine of OpenAI: uploads the audio file to the provider's
// transcription endpoint as a multipart form.
class OpenAIWhisperEngine final : public CloudSpeechEngine {
public:
    static inline const QString providerName = QStringLiteral("OpenAI");
    static inline const QString endpointPath = QStringLiteral("/v1/audio/transcriptions");
    static constexpr double requestTimeoutSeconds = 120;
    // Files of this many MiB or more are refused before anything is sent.
    static constexpr qint64 maximumFileSizeMB = 25;

    // transport carries the uploads and must outlive the engine.
    OpenAIWhisperEngine(QString apiKey, QString model, CloudProviderConsent consent,
                        ProviderEndpoints endpoints, ProviderHTTPTransport& transport);
};

} // namespace velmora
