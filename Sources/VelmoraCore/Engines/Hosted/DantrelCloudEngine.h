#pragma once

#include "VelmoraCore/Engines/Hosted/DantrelCloudAudioPreparer.h"
#include "VelmoraCore/Engines/Hosted/HostedCloudPollBackoff.h"
#include "VelmoraCore/Engines/Hosted/HostedCloudUploadPlan.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderHTTPRequest.h"
#include "VelmoraCore/Providers/ProviderHTTPResponse.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace velmora {

class ProviderHTTPTransport;
struct DantrelCloudJobStatusResponse;

// The maker's hosted transcription service for a signed-in user. With the
// user's consent and an access token it checks the recording, converts it to
// the upload format when the upload plan asks for it, creates a job by
// uploading a multipart body assembled on disk, and polls the job (after 1,
// 2, then every 4 s on the transport's clock) until it completes, fails or
// runs past pollTimeout. A poll answered 401 asks the token provider once
// more. Temporary files (the body, a converted upload) are gone when
// transcribe ends, however it ends; the caller's file is never touched.
// Never goes through the circuit breaker. Immutable; transcribe runs on the
// main thread.
class DantrelCloudEngine final : public TranscriptionEngine {
public:
    // The current access token, none when signed out. Asked at the start of
    // every call and again after a 401 while polling.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    static inline const QString rateLimitedDefaultMessage = QStringLiteral(
        "Dantrel Cloud is temporarily handling too many requests. Wait a moment and try again.");
    static constexpr double requestTimeoutSeconds = 60;
    static constexpr double minimumDuration = 0.1;
    // The most of the recording held in memory while the body is assembled.
    static constexpr qint64 bodyCopyChunkBytes = 1'048'576;

    // transport carries the requests and its clock times the polls; it must
    // outlive the engine.
    DantrelCloudEngine(QUrl apiBaseURL, TokenProvider tokenProvider, CloudProviderConsent consent,
                       ProviderHTTPTransport& transport,
                       HostedCloudUploadPlan::Limits uploadLimits = {},
                       double pollTimeout = HostedCloudPollBackoff::defaultTimeout);

    using TranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    // The body file of the create request in the temporary folder:
    // "dantrel_cloud_body_<UUID>" holding the field "kind", the field
    // "language" when given and not empty, the part "audio" with the upload
    // file copied in chunks of bodyCopyChunkBytes, and the closing line.
    // Throws TranscriptionError::transcriptionFailed and leaves no file
    // behind when it cannot be written.
    static std::filesystem::path buildMultipartBodyFile(
        const QString& boundary, const QString& kind, const std::optional<QString>& language,
        const std::filesystem::path& audioURL, const QString& fileName, const QString& mimeType);

    // The file name as a form part header carries it: '"', CR and LF
    // percent-encoded, as browsers send form file names, so a name cannot
    // end the header or start another.
    static QString formFileName(const QString& fileName);

    // POST <base>/v1/transcriptions with the body from bodyFile.
    ProviderHTTPRequest createJobRequest(const QString& boundary,
                                         const std::filesystem::path& bodyFile,
                                         const QString& token) const;
    // GET <base>/v1/transcriptions/<job id as one percent-encoded segment>.
    ProviderHTTPRequest jobStatusRequest(const QString& jobID, const QString& token) const;

    // Nothing below 400; 429 rateLimited (the payload's message only with
    // the code "rate_limited"), 401 notSignedIn, any other apiError with the
    // payload's message or "Dantrel Cloud request failed.".
    static void mapErrorIfNeeded(int statusCode, const QByteArray& data);

    const QUrl& apiBaseURL() const { return apiBaseURL_; }
    const HostedCloudUploadPlan::Limits& uploadLimits() const { return uploadLimits_; }
    double pollTimeout() const { return pollTimeout_; }

private:
    QCoro::Task<QString> upload(DantrelCloudAudioPreparer::PreparedAudio preparedAudio,
                                std::optional<QString> language, QString token,
                                std::stop_token stopToken) const;
    QCoro::Task<DantrelCloudJobStatusResponse> pollUntilComplete(QString jobID, QString token,
                                                                 std::stop_token stopToken) const;
    // None when the service answered 401.
    QCoro::Task<std::optional<DantrelCloudJobStatusResponse>>
    fetchJobStatus(QString jobID, QString token, std::stop_token stopToken) const;
    // The whole answer; a transport failure becomes transcriptionFailed with
    // its description, an answer without a status invalidResponse.
    QCoro::Task<ProviderHTTPResponse> exchange(ProviderHTTPRequest request,
                                               std::stop_token stopToken) const;
    ProviderHTTPRequest request(const QByteArray& method, const QString& encodedPath,
                                const QString& token) const;

    QUrl apiBaseURL_;
    TokenProvider tokenProvider_;
    CloudProviderConsent consent_;
    HostedCloudUploadPlan::Limits uploadLimits_;
    double pollTimeout_;
    ProviderHTTPTransport& transport_;
};

} // namespace velmora
