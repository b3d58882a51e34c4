#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Providers/ProviderHTTPRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

class ProviderHTTPTransport;
struct AssemblyAITranscriptResponse;

// AssemblyAI's asynchronous transcription: uploads the file, creates a
// transcript job for it and polls the job until it is completed, has failed
// or the allowed polls are used up. No consent check, no size limit. Every
// request carries the key as the whole "Authorization" value, has a timeout
// of 60 s and is sent with one retry (CloudTranscriptionSupport). Immutable;
// transcribe runs on the main thread.
class AssemblyAIEngine final : public TranscriptionEngine {
public:
    static inline const QString providerName = QStringLiteral("AssemblyAI");
    static constexpr double requestTimeoutSeconds = 60;

    // baseURL: the API's version root (host followed by "/v2"), without a
    // trailing slash. pollInterval: seconds of pause after each poll that is
    // not final. transport carries the requests, its clock times the pauses; it
    // must outlive the engine.
    AssemblyAIEngine(QString apiKey, std::optional<QString> speechModel, QString baseURL,
                     double pollInterval, int maxPollAttempts, ProviderHTTPTransport& transport);

    using TranscriptionEngine::transcribe;
    // The final reply's text (empty when it has none) and language code.
    // Fails with TranscriptionError::transcriptionFailed carrying the job's
    // error (or "AssemblyAI returned an error") for a job in status "error",
    // and "AssemblyAI transcription did not complete in time" once the polls
    // are used up.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    // POST <base>/upload with the file's bytes as "application/octet-stream".
    ProviderHTTPRequest uploadRequest(const QByteArray& audioData) const;
    // POST <base>/transcript with the JSON object {"audio_url", and, when
    // present and not empty, "speech_model" and "language_code"}.
    ProviderHTTPRequest createTranscriptRequest(const QString& uploadURL,
                                                const std::optional<QString>& language) const;
    // GET <base>/transcript/<id>. An id that is not one plain path segment
    // (a "/", "?", "#" or "%", "." or "..", a character a URL cannot hold)
    // fails like an address that is no URL, so a reply cannot point the keyed
    // request elsewhere.
    ProviderHTTPRequest pollRequest(const QString& transcriptID) const;

    const QString& apiKey() const { return apiKey_; }
    const std::optional<QString>& speechModel() const { return speechModel_; }
    const QString& baseURL() const { return baseURL_; }
    double pollInterval() const { return pollInterval_; }
    int maxPollAttempts() const { return maxPollAttempts_; }

private:
    QCoro::Task<QString> upload(QByteArray audioData, std::stop_token stopToken) const;
    QCoro::Task<QString> createTranscript(QString uploadURL, std::optional<QString> language,
                                          std::stop_token stopToken) const;
    QCoro::Task<AssemblyAITranscriptResponse> pollUntilComplete(QString transcriptID,
                                                                std::stop_token stopToken) const;
    // Sends with one retry and returns the 200 reply's body.
    QCoro::Task<QByteArray> send(ProviderHTTPRequest request, std::stop_token stopToken) const;
    // A request to baseURL followed by path; failureMessage when that is no URL.
    ProviderHTTPRequest request(const QByteArray& method, const QString& path,
                                const QString& failureMessage) const;

    QString apiKey_;
    std::optional<QString> speechModel_;
    QString baseURL_;
    double pollInterval_;
    int maxPollAttempts_;
    ProviderHTTPTransport& transport_;
};

} // namespace velmora
