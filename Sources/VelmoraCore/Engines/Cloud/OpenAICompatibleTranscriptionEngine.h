#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"

#include <QString>

#include <optional>

namespace velmora {

class ProviderHTTPTransport;

// A speech-to-text engine for any endpoint that speaks the OpenAI-style
// multipart transcription protocol: address, provider name, size limit and
// timeout are settings. Besides the text and language it reads the reply's
// "duration" and timed "segments". No consent check. Immutable; transcribe
// runs on the main thread.
class OpenAICompatibleTranscriptionEngine final : public TranscriptionEngine {
public:
    // endpointURL: the full address of the transcription endpoint.
    // providerName: named in TranscriptionError::apiError messages.
    // maxFileSizeMB: files of that many MiB or more are refused; none for no
    // limit. transport carries the upload and must outlive the engine.
    OpenAICompatibleTranscriptionEngine(QString apiKey, QString model, QString endpointURL,
                                        QString providerName, std::optional<qint64> maxFileSizeMB,
                                        double timeoutInterval, ProviderHTTPTransport& transport);

    using TranscriptionEngine::transcribe;
    // The reply's duration when it has one, else the seconds the exchange
    // took; its segments in order (an empty list stays empty, a missing one
    // is none).
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    const QString& apiKey() const { return apiKey_; }
    const QString& model() const { return model_; }
    const QString& endpointURL() const { return endpointURL_; }
    const QString& providerName() const { return providerName_; }
    const std::optional<qint64>& maxFileSizeMB() const { return maxFileSizeMB_; }
    double timeoutInterval() const { return timeoutInterval_; }

private:
    QString apiKey_;
    QString model_;
    QString endpointURL_;
    QString providerName_;
    std::optional<qint64> maxFileSizeMB_;
    double timeoutInterval_;
    ProviderHTTPTransport& transport_;
};

} // namespace velmora
