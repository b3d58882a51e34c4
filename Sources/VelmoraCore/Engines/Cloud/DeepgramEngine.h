#pragma once

#include "VelmoraCore/Engines/Cloud/CloudSpeechEngine.h"

namespace velmora {

// The cloud engine of Deepgram: sends the audio file itself as the request
// body, with the recognition options in the query, and reads the transcript
// of the first channel's first alternative.
class DeepgramEngine final : public CloudSpeechEngine {
public:
    static inline const QString providerName = QStringLiteral("Deepgram");
    static inline const QString endpointPath = QStringLiteral("/v1/listen");
    static constexpr double requestTimeoutSeconds = 120;
    // No size limit: the whole file is sent however large it is.

    // transport carries the uploads and must outlive the engine.
    DeepgramEngine(QString apiKey, QString model, CloudProviderConsent consent,
                   ProviderEndpoints endpoints, ProviderHTTPTransport& transport);

    // A POST of the file's bytes to endpointURL with the query "model",
    // "detect_language=true", "smart_format=true", "filler_words=false" and,
    // when language is given and not empty, "language", in that order, each
    // value percent-encoded whole; "Authorization: Token <key>",
    // "Content-Type: audio/wav". Fails with PlatformError (domain "Velmora",
    // code -1) "Invalid Deepgram API URL" when the endpoint forms no URL and
    // "Failed to construct Deepgram request URL" when the query makes it
    // invalid.
    ProviderHTTPRequest makeRequest(const QByteArray& audioData,
                                    const std::optional<QString>& language) const;

protected:
    ProviderHTTPRequest makeUploadRequest(const QByteArray& audioData,
                                          const std::optional<QString>& language) const override;
    // An empty transcript fails with TranscriptionError::transcriptionFailed
    // "No speech detected".
    TranscriptionResult readReply(const QByteArray& body) const override;
};

} // namespace velmora
