/*
 * Takes a recording from disk to a provider's reply body: reads it into memory, wraps it in a POST
 * and sends that with retries. An engine calls readAudioForUpload first, then validateFileSize if
 * it has a limit, then makeMultipartRequest or a builder of its own, and last performRequest. No
 * state is kept between the calls. Failures travel as exceptions, and their type steers
 * performRequest: TranscriptionError and CancellationError end the exchange, while other
 * exceptions count as transport failures and may be retried.
 */
#include "CloudTranscriptionSupport.h"

#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/Cloud/MultipartFormData.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingFirstResult.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace velmora::CloudTranscriptionSupport {
namespace {

constexpr int successStatus = 200;
constexpr int firstServerErrorStatus = 500;

[[noreturn]] void throwPosixError() {
    // Copied first, because the calls that build the message may overwrite errno.
    const int code = errno;
    throw PlatformError(QStringLiteral("POSIX"), code, QString::fromUtf8(std::strerror(code)));
}

// An open file, closed when this goes away.
struct OpenFile {
    explicit OpenFile(const std::filesystem::path& path)
        : descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    // A copy would close the same descriptor a second time, by then perhaps reused for another
    // file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int descriptor;
};

// The file's bytes in one allocation of its size.
QByteArray readWholeFile(const std::filesystem::path& path) {
    const OpenFile file(path);
    const int descriptor = file.descriptor;
    if (descriptor < 0) {
        throwPosixError();
    }
    struct stat attributes {};
    if (::fstat(descriptor, &attributes) != 0) {
        throwPosixError();
    }
    // The size is fixed here: bytes appended to the file later are not read, and an empty file
    // skips the loop. The buffer starts uninitialized, so any part the loop does not fill must be
    // cut off before returning.
    QByteArray data(static_cast<qsizetype>(attributes.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    // read may deliver less than asked for. With 10 bytes, a first read of 6 sets filled to 6 and
    // the next asks for the remaining 4 at that offset.
    while (filled < data.size()) {
        const ssize_t count = ::read(descriptor, data.data() + filled,
                                     static_cast<std::size_t>(data.size() - filled));
        // A signal interrupted the read before it delivered anything; the same range is asked for
        // again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throwPosixError();
        }
        if (count == 0) {
            // The file shrank while it was read.
            data.truncate(filled);
            break;
        }
        filled += count;
    }
    return data;
}

QString apiErrorMessage(const QString& providerName, int statusCode) {
    return providerName + QStringLiteral(" returned HTTP ") + QString::number(statusCode) +
           QStringLiteral(". Check credentials, quota, provider status, or the selected model.");
}

} // namespace

PlatformError requestError(const QString& description) {
    return PlatformError(errorDomain, errorCode, description);
}

QByteArray readAudioForUpload(const QString& apiKey, const std::filesystem::path& audioFile) {
    if (apiKey.isEmpty()) {
        throw TranscriptionError::missingAPIKey();
    }
    TranscriptionAudioValidator::validateForTranscription(audioFile, minimumAudioDuration);
    return readWholeFile(audioFile);
}

ProviderHTTPRequest makeMultipartRequest(const QString& url, const QString& apiKey,
                                         const QString& model, const QByteArray& audioData,
                                         const std::optional<QString>& language,
                                         double timeoutSeconds) {
    const std::optional<QUrl> endpoint = ProviderHTTPTransport::urlFromText(url);
    if (!endpoint) {
        throw requestError(QStringLiteral("Invalid transcription URL: ") + url);
    }
    // The boundary must not occur inside a part; a random UUID makes a match within the audio
    // practically impossible.
    const QString boundary = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    using namespace MultipartFormData;
    QByteArray body;
    // The audio plus room for the framing: the body is built without moving.
    body.reserve(audioData.size() + 1024);
    appendMultipart(body, boundary, QStringLiteral("model"), model);
    appendMultipart(body, boundary, QStringLiteral("response_format"),
                    QStringLiteral("verbose_json"));
    if (language && !language->isEmpty()) {
        appendMultipart(body, boundary, QStringLiteral("language"), *language);
    }
    appendMultipartFile(body, boundary, QStringLiteral("file"), QStringLiteral("audio.wav"),
                        QStringLiteral("audio/wav"), audioData);
    // The two dashes after the boundary mark the end of the whole body; without them the multipart
    // message is unterminated.
    appendUTF8(body, QStringLiteral("--") + boundary + QStringLiteral("--\r\n"));

    return ProviderHTTPRequest{
        .method = QByteArrayLiteral("POST"),
        .url = *endpoint,
        .headers = {{QByteArrayLiteral("Authorization"),
                     QByteArrayLiteral("Bearer ") + apiKey.toUtf8()},
                    {QByteArrayLiteral("Content-Type"),
                     QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toUtf8()}},
        .body = std::move(body),
        .timeout = ContinuousClock::durationFromSeconds(timeoutSeconds),
        .maximumResponseBytes = maximumReplyBytes,
    };
}

QCoro::Task<QByteArray> performRequest(ProviderHTTPTransport& transport,
                                       ProviderHTTPRequest request, QString providerName,
                                       int maxRetries, std::stop_token stopToken) {
    std::exception_ptr lastTransportFailure;
    // With maxRetries 1, a 503 on attempt 0 leads to the pause and attempt 1; a second 503 finds
    // no retries left and is thrown as apiError(503).
    for (int attempt = 0; attempt <= maxRetries; ++attempt) {
        if (attempt > 0) {
            // co_await is not permitted in a catch handler; at the head of the loop the pause
            // serves both retry paths, server errors and transport failures.
            QCoro::Task<void> waiting = pause(transport.clock(), retryPause, stopToken);
            co_await std::move(waiting);
        }
        const bool retriesLeft = attempt < maxRetries;
        try {
            // request is passed without a move, since a further attempt sends it again.
            QCoro::Task<std::unique_ptr<ProviderHTTPStream>> opening =
                transport.open(request, stopToken);
            // The stream belongs to the try block, so a failed attempt gives it up before the
            // pause for the next one starts.
            const std::unique_ptr<ProviderHTTPStream> stream = co_await std::move(opening);
            const int statusCode = stream->statusCode();
            if (statusCode == 0) {
                throw TranscriptionError::invalidResponse();
            }
            if (statusCode >= firstServerErrorStatus && retriesLeft) {
                continue;
            }
            if (statusCode != successStatus) {
                // The body may hold the provider's own error text: it is never read.
                throw TranscriptionError::apiError(statusCode,
                                                   apiErrorMessage(providerName, statusCode));
            }
            QCoro::Task<QByteArray> reading = stream->readAll();
            QByteArray body = co_await std::move(reading);
            co_return body;
        } catch (const TranscriptionError&) {
            // Covers the errors thrown in the try block itself; without this handler catch (...)
            // would take them for transport failures and retry them.
            throw;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A stop can surface as an ordinary transport failure. Asking the token here reports
            // it as a cancellation and keeps it from being retried.
            if (stopToken.stop_requested()) {
                throw CancellationError();
            }
            // Kept rather than thrown, on the last attempt too: the loop then ends and the failure
            // is rethrown below with its original type. A later failure replaces an earlier one.
            lastTransportFailure = std::current_exception();
        }
    }
    if (lastTransportFailure) {
        std::rethrow_exception(lastTransportFailure);
    }
    // Reached only when no attempt was made, that is with a negative maxRetries.
    throw TranscriptionError::invalidResponse();
}

void validateFileSize(const QByteArray& audioData, qint64 maxSizeMB) {
    // For a limit of 25, 26214400 bytes divide to 25 and are refused, while 26214399 bytes
    // truncate to 24 and pass.
    const qint64 megabytes = audioData.size() / bytesPerMegabyte;
    if (megabytes >= maxSizeMB) {
        throw TranscriptionError::audioFileTooLarge(megabytes);
    }
}

QCoro::Task<void> pause(ContinuousClock& clock, ContinuousClock::Duration duration,
                        std::stop_token stopToken) {
    CancellationError::throwIfStopRequested(stopToken);
    // The alarm resolves this with true, a stop with false. Both callbacks hold a share of it, so
    // it lives as long as either of them does.
    const auto woken = std::make_shared<StreamingFirstResult<bool>>();
    const DelayedMainActorTask::Handle alarm =
        DelayedMainActorTask::schedule(clock, duration, [woken] { woken->resolveValue(true); });
    // If the stop came after the check on entry, the constructor runs the callback at once, so the
    // stop is not missed. Otherwise it runs on the thread that requests the stop.
    const std::stop_callback interrupt(stopToken, [woken] { woken->resolveValue(false); });
    const StreamingFirstResult<bool>::Result outcome = co_await woken->wait();
    if (!StreamingFirstResult<bool>::valueOf(outcome)) {
        throw CancellationError();
    }
}

double secondsSince(const ContinuousClock& clock, ContinuousClock::Instant start) {
    // The double representation keeps the fraction: 1500 ms give 1.5.
    return std::chrono::duration<double>(clock.now() - start).count();
}

} // namespace velmora::CloudTranscriptionSupport
