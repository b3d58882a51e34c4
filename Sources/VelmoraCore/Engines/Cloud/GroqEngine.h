#pragma once

#include "VelmoraCore/Engines/Cloud/CloudSpeechEngine.h"

namespace velmora {

// The cloud engine of Groq: uploads the audio file to the provider's
// OpenAI-style transcription endpoint as a multipart form.
class GroqEngine final : public CloudSpeechEngine {
public:
    static inline const QString providerName = QStringLiteral("Groq");
    static inline const QString endpointPath = QStringLiteral("/openai/v1/audio/transcriptions");
    static constexpr double requestTimeoutSeconds = 300;
    // Files of this many MiB or more are refused before anything is sent.
    static constexpr qint64 maximumFileSizeMB = 25;

    // transport carries the uploads and must outlive the engine.
    GroqEngine(QString apiKey, QString model, CloudProviderConsent consent,
               ProviderEndpoints endpoints, ProviderHTTPTransport& transport);
};

} // namespace velmora
