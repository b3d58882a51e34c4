#pragma once

#include "VelmoraCore/Providers/ProviderHTTPRequest.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;

// What the cloud speech-to-text engines share: reading the recording for an
// upload, the OpenAI-style multipart request, the exchange with its single
// retry, and the size check. Stateless; the exchange and the pause run on the
// main thread, like the transport.
namespace CloudTranscriptionSupport {

// Recordings shorter than this are not sent.
inline constexpr double minimumAudioDuration = 0.1;
// The retries every engine asks for: at most two attempts per request.
inline constexpr int retries = 1;
// The pause before a retry, on the transport's clock.
inline constexpr std::chrono::seconds retryPause{2};
// 1 MiB, the unit of the size check.
inline constexpr qint64 bytesPerMegabyte = 1024 * 1024;
// The longest reply body read; a transcript with its timings stays far below.
inline constexpr qint64 maximumReplyBytes = 32 * bytesPerMegabyte;
// The domain and code of the errors of forming a request.
inline const QString errorDomain = QStringLiteral("Velmora");
inline constexpr int errorCode = -1;

// PlatformError in errorDomain with errorCode and the description.
PlatformError requestError(const QString& description);

// The steps every engine takes before its own: an empty key fails with
// TranscriptionError::missingAPIKey before the file is touched; the file must
// hold audio of at least minimumAudioDuration
// (TranscriptionAudioValidationError, the validator's PlatformError); then
// its bytes, read whole (PlatformError in domain "POSIX" when that fails).
QByteArray readAudioForUpload(const QString& apiKey, const std::filesystem::path& audioFile);

// A POST of the audio as multipart/form-data to url: "Authorization: Bearer
// <key>", "Content-Type: multipart/form-data; boundary=<fresh upper-case
// UUID>"; the fields "model", "response_format" = "verbose_json" and, when
// language is given and not empty, "language" (unchanged); then the file part
// "file" named "audio.wav" of type "audio/wav" holding audioData unchanged,
// and the closing line. timeoutSeconds is the longest the exchange may go
// without progress. A url that forms no URL fails with requestError "Invalid
// transcription URL: <url>".
ProviderHTTPRequest makeMultipartRequest(const QString& url, const QString& apiKey,
                                         const QString& model, const QByteArray& audioData,
                                         const std::optional<QString>& language,
                                         double timeoutSeconds);

// Sends the request and returns the body of a 200 answer. Any other status
// fails with TranscriptionError::apiError(status, "<provider> returned HTTP
// <status>. Check credentials, ...") without reading the body, except that a
// status of 500 or above is retried after retryPause while retries are left;
// an answer without a status fails with TranscriptionError::invalidResponse. A
// transport failure is retried the same way and, once the attempts are used
// up, thrown itself. A stop ends the call at once with CancellationError: no
// pause, no further attempt.
QCoro::Task<QByteArray> performRequest(ProviderHTTPTransport& transport,
                                       ProviderHTTPRequest request, QString providerName,
                                       int maxRetries, std::stop_token stopToken);

// Throws TranscriptionError::audioFileTooLarge with the size in whole MiB
// (truncated) unless the data is smaller than maxSizeMB MiB.
void validateFileSize(const QByteArray& audioData, qint64 maxSizeMB);

// Waits duration on the clock; a stop ends the wait at once with
// CancellationError.
QCoro::Task<void> pause(ContinuousClock& clock, ContinuousClock::Duration duration,
                        std::stop_token stopToken);

// Seconds from start until now on the clock.
double secondsSince(const ContinuousClock& clock, ContinuousClock::Instant start);

} // namespace CloudTranscriptionSupport
} // namespace velmora
