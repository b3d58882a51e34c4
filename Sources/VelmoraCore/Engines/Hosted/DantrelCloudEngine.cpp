/*
 * Carries one recording through consent, token, audio checks, upload plan, optional conversion,
 * upload and polling, with transcribe running the steps in that order. upload writes the multipart
 * body to disk and returns a job id; pollUntilComplete then asks for that job's status until there
 * is a final answer. Both send through exchange, which turns platform failures into
 * TranscriptionError, and their requests start from request, which adds the bearer token.
 * Temporary files are held by scope guards once they are complete, so an exception in a later step
 * still deletes them.
 */
#include "DantrelCloudEngine.h"

#include "VelmoraCore/Account/Service/DantrelServerErrorPayload.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/Cloud/MultipartFormData.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudCreateJobResponse.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudJobStatusResponse.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Platform/Audio/FFmpegAudioDecoder.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <system_error>
#include <utility>

namespace velmora {
namespace {

// No leading slash, because request puts one between the base URL and this path.
const QString transcriptionsPath = QStringLiteral("v1/transcriptions");
const QString recordingKind = QStringLiteral("recording_final");
const QString audioPartName = QStringLiteral("audio");
const QString lineBreak = QStringLiteral("\r\n");
constexpr int createdStatus = 201;
constexpr int okStatus = 200;
constexpr int unauthorizedStatus = 401;
constexpr int tooManyRequestsStatus = 429;
constexpr int firstErrorStatus = 400;

// Uses the error_code overload so that a failed removal does not throw: it runs in a destructor
// and just before another exception is thrown. A file that is already gone is no error either.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Deletes a temporary file when the scope ends, however it ends.
class TemporaryFileRemoval {
public:
    explicit TemporaryFileRemoval(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFileRemoval() {
        // An empty path means there is nothing to delete; transcribe passes one when the upload is
        // the caller's own recording.
        if (!path_.empty()) {
            removeQuietly(path_);
        }
    }
    // A copy would delete the file when the first of the two went out of scope, while the other
    // still relied on it.
    TemporaryFileRemoval(const TemporaryFileRemoval&) = delete;
    TemporaryFileRemoval& operator=(const TemporaryFileRemoval&) = delete;

private:
    std::filesystem::path path_;
};

[[noreturn]] void failBody(const std::filesystem::path& bodyFile, const QString& description) {
    removeQuietly(bodyFile);
    throw TranscriptionError::transcriptionFailed(description);
}

// What the validator reads; a file libsndfile does not open as audio (an
// M4A above all) is described by FFmpeg when it holds an audio stream.
TranscriptionAudioMetadata inspectAudio(const std::filesystem::path& path) {
    try {
        return TranscriptionAudioValidator::inspect(path);
    } catch (const PlatformError& error) {
        // Only libsndfile's refusal leads to the second attempt; a PlatformError from another
        // domain goes to the caller unchanged.
        if (error.domain() != u"libsndfile") {
            throw;
        }
        try {
            const FFmpegAudioDecoder decoder(path);
            if (decoder.hasAudioStream()) {
                const auto rate = static_cast<double>(decoder.sampleRate());
                // The duration is derived from the frames: 48,000 frames at 16,000 Hz give 3.0 s.
                // A rate of 0 gives 0.0 instead of a division by zero, and transcribe then refuses
                // the recording as too short.
                return {
                    .fileSizeBytes = static_cast<qint64>(std::filesystem::file_size(path)),
                    .frameCount = decoder.frameCount(),
                    .sampleRate = rate,
                    .durationSeconds =
                        rate > 0 ? static_cast<double>(decoder.frameCount()) / rate : 0.0,
                };
            }
        } catch (const std::exception&) {
            // Not media either: the validator's own error stands.
        }
        // The inner handler has ended by now, so this rethrows the libsndfile error and not the
        // one FFmpeg raised.
        throw;
    }
}

// An id that names no job of its own as a path segment.
bool isUsableJobID(const QString& jobID) {
    // Percent-encoding leaves dots as they are, so "." and ".." would reach the URL as dot
    // segments, which resolve to a parent path. An empty id would leave the path of the job
    // collection with a trailing slash.
    return !jobID.isEmpty() && jobID != u"." && jobID != u"..";
}

QString newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

DantrelCloudEngine::DantrelCloudEngine(QUrl apiBaseURL, TokenProvider tokenProvider,
                                       CloudProviderConsent consent,
                                       ProviderHTTPTransport& transport,
                                       HostedCloudUploadPlan::Limits uploadLimits,
                                       double pollTimeout)
    : apiBaseURL_(std::move(apiBaseURL))
    , tokenProvider_(std::move(tokenProvider))
    , consent_(std::move(consent))
    , uploadLimits_(std::move(uploadLimits))
    , pollTimeout_(pollTimeout)
    , transport_(transport) {}

QCoro::Task<TranscriptionResult> DantrelCloudEngine::transcribe(std::filesystem::path audioFile,
                                                                std::optional<QString> language,
                                                                std::stop_token stopToken) {
    // Comes before the token provider is asked and the file is opened, so an exception here ends
    // the call before either happens.
    consent_.requireAcknowledgement(CloudProviderConsent::dantrelCloudProviderID,
                                    CloudProviderConsent::dantrelCloudProviderName,
                                    CloudProviderConsentContentType::transcriptionAudio,
                                    {QStringLiteral("recording audio")});
    QCoro::Task<std::optional<QString>> asking = tokenProvider_();
    const std::optional<QString> token = co_await std::move(asking);
    if (!token) {
        throw TranscriptionError::notSignedIn();
    }

    const TranscriptionAudioMetadata metadata = inspectAudio(audioFile);
    // Tested before the duration so that an empty recording is reported as having no frames rather
    // than as too short.
    if (metadata.frameCount <= 0) {
        throw TranscriptionAudioValidationError::noFrames();
    }
    // Written as a negated comparison so that a NaN duration is refused as well. At 16 kHz, 1,600
    // frames make exactly the minimum of 0.1 s and pass, while 1,599 do not.
    if (!(metadata.durationSeconds >= minimumDuration)) {
        throw TranscriptionAudioValidationError::tooShort(minimumDuration);
    }
    QString extension = QString::fromStdString(audioFile.extension().string());
    // path::extension keeps the dot, so ".m4a" becomes "m4a" for the plan. A file without an
    // extension gives an empty string.
    if (extension.startsWith(u'.')) {
        extension.remove(0, 1);
    }
    const HostedCloudUploadPlan plan = HostedCloudUploadPlan::plan(
        extension, metadata.durationSeconds, metadata.fileSizeBytes, uploadLimits_);
    // Handled here so that callers get a TranscriptionError; prepare would report the same plan as
    // a PreparationError.
    if (plan.kind() == HostedCloudUploadPlan::Kind::reject) {
        throw TranscriptionError::transcriptionFailed(plan.rejectionReason());
    }
    CancellationError::throwIfStopRequested(stopToken);

    QCoro::Task<DantrelCloudAudioPreparer::PreparedAudio> preparing =
        DantrelCloudAudioPreparer::prepare(audioFile, plan, stopToken);
    const DantrelCloudAudioPreparer::PreparedAudio prepared = co_await std::move(preparing);
    // Must be declared right after prepare returns, since nothing else deletes the converted file
    // from then on. It stays in the coroutine frame until transcribe ends, so the file outlives
    // the upload that reads it. An unconverted recording yields the empty path and is left alone.
    const TemporaryFileRemoval convertedRemoval(prepared.wasConverted ? prepared.url
                                                                      : std::filesystem::path());

    CancellationError::throwIfStopRequested(stopToken);
    ContinuousClock& clock = transport_.clock();
    // Taken after the conversion, so the reported duration covers assembling the body, uploading
    // and polling, but not the preparation.
    const ContinuousClock::Instant start = clock.now();
    QCoro::Task<QString> uploading = upload(prepared, language, *token, stopToken);
    const QString jobID = co_await std::move(uploading);
    QCoro::Task<DantrelCloudJobStatusResponse> polling =
        pollUntilComplete(jobID, *token, std::move(stopToken));
    DantrelCloudJobStatusResponse status = co_await std::move(polling);
    // A completed job must carry a transcript. One that is present but empty passes this test and
    // becomes an empty text.
    if (!status.transcript) {
        throw TranscriptionError::invalidResponse();
    }

    TranscriptionResult result;
    result.text = std::move(*status.transcript);
    // The language the service reports and the one the caller asked for are kept apart. Moving the
    // request's value is fine at this point because upload received its own copy.
    result.language = std::move(status.language);
    result.requestedLanguage = std::move(language);
    result.duration = CloudTranscriptionSupport::secondsSince(clock, start);
    co_return result;
}

std::filesystem::path DantrelCloudEngine::buildMultipartBodyFile(
    const QString& boundary, const QString& kind, const std::optional<QString>& language,
    const std::filesystem::path& audioURL, const QString& fileName, const QString& mimeType) {
    const std::filesystem::path bodyPath =
        std::filesystem::path(QDir::tempPath().toStdString()) /
        (QStringLiteral("dantrel_cloud_body_") + newUUID()).toStdString();
    QFile body(QString::fromStdString(bodyPath.string()));
    // NewOnly makes open fail when the name already exists, so another file is never overwritten.
    // For the same reason this failure does not go through failBody, which would delete a file
    // this call did not create.
    if (!body.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw TranscriptionError::transcriptionFailed(
            QStringLiteral("Could not create the upload request body."));
    }

    QByteArray header;
    MultipartFormData::appendMultipart(header, boundary, QStringLiteral("kind"), kind);
    if (language && !language->isEmpty()) {
        MultipartFormData::appendMultipart(header, boundary, QStringLiteral("language"), *language);
    }
    // The file part comes last because its content is streamed straight after this header; a field
    // appended later would land inside the audio bytes.
    MultipartFormData::appendMultipartFileHeader(header, boundary, audioPartName,
                                                 formFileName(fileName), mimeType);
    if (body.write(header) != header.size()) {
        failBody(bodyPath, body.errorString());
    }

    QFile audio(QString::fromStdString(audioURL.string()));
    if (!audio.open(QIODevice::ReadOnly)) {
        failBody(bodyPath, audio.errorString());
    }
    // The buffer can stay uninitialized because only the count bytes that read has just filled are
    // written out.
    QByteArray chunk(bodyCopyChunkBytes, Qt::Uninitialized);
    // With full reads, a 2,500,000 byte file passes as 1,048,576, 1,048,576 and 402,848 bytes, and
    // the next read returns 0 and ends the loop. A negative count is a read error and must not be
    // taken for the end of the file.
    for (;;) {
        const qint64 count = audio.read(chunk.data(), chunk.size());
        if (count < 0) {
            failBody(bodyPath, audio.errorString());
        }
        if (count == 0) {
            break;
        }
        if (body.write(chunk.constData(), count) != count) {
            failBody(bodyPath, body.errorString());
        }
    }

    // For the boundary "X" this is CRLF, "--X--", CRLF. The first line break separates the audio
    // bytes from the delimiter, and the two trailing hyphens mark the end of the whole body.
    QByteArray closing;
    MultipartFormData::appendUTF8(closing, lineBreak + QStringLiteral("--") + boundary +
                                               QStringLiteral("--") + lineBreak);
    // QFile buffers its writes, so a full disk may show only at the flush. Without it the
    // destructor would close the file and the error would go unnoticed.
    if (body.write(closing) != closing.size() || !body.flush()) {
        failBody(bodyPath, body.errorString());
    }
    return bodyPath;
}

// Replaces just the three characters that could break the quoted header value: a"b.m4a becomes
// a%22b.m4a. A percent sign is not encoded, so the result cannot be decoded back without
// ambiguity.
QString DantrelCloudEngine::formFileName(const QString& fileName) {
    QString encoded;
    encoded.reserve(fileName.size());
    for (const QChar character : fileName) {
        switch (character.unicode()) {
        case u'"':
            encoded += QStringLiteral("%22");
            break;
        case u'\r':
            encoded += QStringLiteral("%0D");
            break;
        case u'\n':
            encoded += QStringLiteral("%0A");
            break;
        default:
            encoded += character;
        }
    }
    return encoded;
}

ProviderHTTPRequest DantrelCloudEngine::createJobRequest(const QString& boundary,
                                                         const std::filesystem::path& bodyFile,
                                                         const QString& token) const {
    ProviderHTTPRequest create = request(QByteArrayLiteral("POST"), transcriptionsPath, token);
    // The boundary must be the one given to buildMultipartBodyFile, otherwise the receiver cannot
    // find the parts in the file.
    create.headers.append(
        {QByteArrayLiteral("Content-Type"),
         QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toUtf8()});
    create.bodyFile = bodyFile;
    return create;
}

ProviderHTTPRequest DantrelCloudEngine::jobStatusRequest(const QString& jobID,
                                                         const QString& token) const {
    // Encoding the slash too keeps the id in one segment: "a/b" becomes "a%2Fb". The encoded form
    // is pure ASCII, so the Latin-1 conversion loses nothing.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(jobID));
    return request(QByteArrayLiteral("GET"), transcriptionsPath + u'/' + segment, token);
}

void DantrelCloudEngine::mapErrorIfNeeded(int statusCode, const QByteArray& data) {
    // Redirects and unexpected success codes pass as well, which is why callers still compare with
    // the exact status they need.
    if (statusCode < firstErrorStatus) {
        return;
    }
    // A body that cannot be decoded counts as an empty payload, so the status alone picks the
    // error and the default message is used.
    const DantrelServerErrorPayload payload =
        DantrelServerErrorPayload::decode(data).value_or(DantrelServerErrorPayload{});
    if (statusCode == tooManyRequestsStatus) {
        if (payload.code == QStringLiteral("rate_limited")) {
            throw TranscriptionError::rateLimited(
                payload.message.value_or(rateLimitedDefaultMessage));
        }
        throw TranscriptionError::rateLimited(rateLimitedDefaultMessage);
    }
    if (statusCode == unauthorizedStatus) {
        throw TranscriptionError::notSignedIn();
    }
    throw TranscriptionError::apiError(
        statusCode, payload.message.value_or(QStringLiteral("Dantrel Cloud request failed.")));
}

QCoro::Task<QString>
DantrelCloudEngine::upload(DantrelCloudAudioPreparer::PreparedAudio preparedAudio,
                           std::optional<QString> language, QString token,
                           std::stop_token stopToken) const {
    const QString boundary = QStringLiteral("Boundary-") + newUUID();
    const std::filesystem::path bodyFile =
        buildMultipartBodyFile(boundary, recordingKind, language, preparedAudio.url,
                               preparedAudio.fileName, preparedAudio.mimeType);
    ProviderHTTPResponse response;
    {
        // Created before the request so that every way out of this block deletes the body file.
        // The block ends once the exchange does, so the file is gone before the reply is
        // interpreted and long before polling starts.
        const TemporaryFileRemoval bodyRemoval(bodyFile);
        ProviderHTTPRequest create = createJobRequest(boundary, bodyFile, token);
        QCoro::Task<ProviderHTTPResponse> sending =
            exchange(std::move(create), std::move(stopToken));
        response = co_await std::move(sending);
    }
    mapErrorIfNeeded(response.statusCode, response.body);
    // Only 201 counts as a created job; even a 200 is refused here.
    if (response.statusCode != createdStatus) {
        throw TranscriptionError::invalidResponse();
    }
    QString jobID;
    try {
        jobID = DantrelCloudCreateJobResponse::fromJson(response.body).jobID;
    } catch (const JsonReadError&) {
        throw TranscriptionError::invalidResponse();
    }
    if (!isUsableJobID(jobID)) {
        throw TranscriptionError::invalidResponse();
    }
    co_return jobID;
}

QCoro::Task<DantrelCloudJobStatusResponse>
DantrelCloudEngine::pollUntilComplete(QString jobID, QString token,
                                      std::stop_token stopToken) const {
    ContinuousClock& clock = transport_.clock();
    // The time limit starts with the polling, so a slow upload does not use it up.
    const ContinuousClock::Instant deadline =
        clock.now() + ContinuousClock::durationFromSeconds(pollTimeout_);
    CancellationError::throwIfStopRequested(stopToken);
    QString currentToken = std::move(token);
    // Never reset, so a job gets one token renewal in all. A second 401 ends it with notSignedIn,
    // even if polls in between succeeded.
    bool refreshed = false;
    // Each round waits before it asks, so the first status request goes out after the first delay
    // and not straight after the upload.
    double delay = HostedCloudPollBackoff::nextDelay(std::nullopt);
    for (;;) {
        QCoro::Task<void> waiting = CloudTranscriptionSupport::pause(
            clock, ContinuousClock::durationFromSeconds(delay), stopToken);
        co_await std::move(waiting);
        QCoro::Task<std::optional<DantrelCloudJobStatusResponse>> fetching =
            fetchJobStatus(jobID, currentToken, stopToken);
        std::optional<DantrelCloudJobStatusResponse> status = co_await std::move(fetching);
        if (!status) {
            if (refreshed) {
                throw TranscriptionError::notSignedIn();
            }
            QCoro::Task<std::optional<QString>> asking = tokenProvider_();
            const std::optional<QString> renewed = co_await std::move(asking);
            if (!renewed) {
                throw TranscriptionError::notSignedIn();
            }
            // The new token replaces the old one for all later polls. The backoff moves on as
            // after a normal poll: a 401 after the 1 s wait is retried 2 s later. This path skips
            // the deadline test, but refreshed lets it run only once.
            currentToken = *renewed;
            refreshed = true;
            CancellationError::throwIfStopRequested(stopToken);
            delay = HostedCloudPollBackoff::nextDelay(delay);
            continue;
        }
        if (status->status == DantrelCloudJobStatusResponse::completedStatus) {
            DantrelCloudJobStatusResponse completed = std::move(*status);
            co_return completed;
        }
        if (status->status == DantrelCloudJobStatusResponse::failedStatus) {
            throw TranscriptionError::transcriptionFailed(
                status->error.value_or(QStringLiteral("Dantrel Cloud transcription failed.")));
        }
        // Tested after the reply, so a job that completes in a late poll still counts and even a
        // timeout of 0 allows one poll. With a limit of 10 s and instant replies, polls fall at 1,
        // 3, 7 and 11 s, and the last one times out if the job is still unfinished.
        if (!(clock.now() < deadline)) {
            throw TranscriptionError::transcriptionFailed(
                QStringLiteral("Dantrel Cloud transcription timed out."));
        }
        CancellationError::throwIfStopRequested(stopToken);
        delay = HostedCloudPollBackoff::nextDelay(delay);
    }
}

QCoro::Task<std::optional<DantrelCloudJobStatusResponse>>
DantrelCloudEngine::fetchJobStatus(QString jobID, QString token, std::stop_token stopToken) const {
    ProviderHTTPRequest poll = jobStatusRequest(jobID, token);
    QCoro::Task<ProviderHTTPResponse> sending = exchange(std::move(poll), std::move(stopToken));
    const ProviderHTTPResponse response = co_await std::move(sending);
    // Has to come before mapErrorIfNeeded, which would throw notSignedIn and leave
    // pollUntilComplete no chance to renew the token.
    if (response.statusCode == unauthorizedStatus) {
        co_return std::nullopt;
    }
    mapErrorIfNeeded(response.statusCode, response.body);
    if (response.statusCode != okStatus) {
        throw TranscriptionError::invalidResponse();
    }
    try {
        std::optional<DantrelCloudJobStatusResponse> status =
            DantrelCloudJobStatusResponse::fromJson(response.body);
        co_return status;
    } catch (const JsonReadError&) {
        throw TranscriptionError::invalidResponse();
    }
}

QCoro::Task<ProviderHTTPResponse> DantrelCloudEngine::exchange(ProviderHTTPRequest request,
                                                               std::stop_token stopToken) const {
    ProviderHTTPResponse response;
    try {
        QCoro::Task<ProviderHTTPResponse> sending =
            transport_.send(std::move(request), std::move(stopToken));
        response = co_await std::move(sending);
    } catch (const CancellationError&) {
        throw;
    } catch (const PlatformError& failure) {
        throw TranscriptionError::transcriptionFailed(failure.description());
    }
    // Status 0 stands for an answer without an HTTP status. It would slip through
    // mapErrorIfNeeded, being below 400.
    if (response.statusCode == 0) {
        throw TranscriptionError::invalidResponse();
    }
    co_return response;
}

ProviderHTTPRequest DantrelCloudEngine::request(const QByteArray& method,
                                                const QString& encodedPath,
                                                const QString& token) const {
    QString base = apiBaseURL_.toString(QUrl::FullyEncoded);
    // Avoids a double slash: a base path of "/api/" gives "/api/v1/transcriptions". Several
    // trailing slashes are removed too.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    // encodedPath must arrive percent-encoded, since StrictMode does not repair a malformed URL.
    // The timeout applies to this single request, while pollTimeout_ limits the job as a whole.
    // The inline body stays empty; createJobRequest adds the body file and its content type
    // afterwards.
    return ProviderHTTPRequest{
        .method = method,
        .url = QUrl(base + u'/' + encodedPath, QUrl::StrictMode),
        .headers = {{QByteArrayLiteral("Authorization"),
                     QByteArrayLiteral("Bearer ") + token.toUtf8()}},
        .body = {},
        .timeout = ContinuousClock::durationFromSeconds(requestTimeoutSeconds),
        .maximumResponseBytes = CloudTranscriptionSupport::maximumReplyBytes,
    };
}

} // namespace velmora
