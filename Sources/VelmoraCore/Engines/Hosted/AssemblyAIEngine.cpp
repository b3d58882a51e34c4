/*
 * Runs a transcription as three dependent steps: the upload yields an address, the job created
 * from that address yields an id, and polling that id yields the text. Each step builds its
 * request with a public request method, sends it through send() and decodes the reply with its own
 * response type. The steps must run in this order, since each needs the value from the one before.
 * The engine's members are not changed on the way; progress lives in the coroutines' locals.
 */
#include "AssemblyAIEngine.h"

#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAITranscriptResponse.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAITranscriptStatusResponse.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAIUploadResponse.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace velmora {
namespace {

// The two statuses that end the polling. The comparison is exact and case-sensitive, so any other
// value, such as "processing", leads to a pause and another poll.
const QString completedStatus = QStringLiteral("completed");
const QString errorStatus = QStringLiteral("error");

// A path segment of its own: unreserved characters, sub-delimiters, ":" and
// "@", without percent escapes, and neither "." nor "..".
bool isPlainPathSegment(const QString& text) {
    // An empty id would address "/transcript/" itself, and URL handling can resolve "." and ".."
    // to a different path.
    if (text.isEmpty() || text == u"." || text == u"..") {
        return false;
    }
    static const QString allowedPunctuation = QStringLiteral("-._~!$&'()*+,;=:@");
    // Explicit ASCII ranges keep out letters and digits of other scripts, which QChar's own
    // classification would accept. For example, "ab-12" passes, while "ab/12" stops at the "/".
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const bool alphanumeric = (unit >= u'a' && unit <= u'z') ||
                                  (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
        if (!alphanumeric && !allowedPunctuation.contains(character)) {
            return false;
        }
    }
    return true;
}

TranscriptionError notCompletedInTime() {
    return TranscriptionError::transcriptionFailed(
        QStringLiteral("AssemblyAI transcription did not complete in time"));
}

} // namespace

AssemblyAIEngine::AssemblyAIEngine(QString apiKey, std::optional<QString> speechModel,
                                   QString baseURL, double pollInterval, int maxPollAttempts,
                                   ProviderHTTPTransport& transport)
    : apiKey_(std::move(apiKey))
    , speechModel_(std::move(speechModel))
    , baseURL_(std::move(baseURL))
    , pollInterval_(pollInterval)
    , maxPollAttempts_(maxPollAttempts)
    , transport_(transport) {}

QCoro::Task<TranscriptionResult> AssemblyAIEngine::transcribe(std::filesystem::path audioFile,
                                                              std::optional<QString> language,
                                                              std::stop_token stopToken) {
    QByteArray audioData = CloudTranscriptionSupport::readAudioForUpload(apiKey_, audioFile);
    // The same clock measures the duration here and times the pauses between polls.
    ContinuousClock& clock = transport_.clock();
    const ContinuousClock::Instant start = clock.now();

    // The first two steps get copies of the stop token and the last one takes it over, so a stop
    // can reach every step.
    QCoro::Task<QString> uploading = upload(std::move(audioData), stopToken);
    const QString uploadURL = co_await std::move(uploading);
    QCoro::Task<QString> creating = createTranscript(uploadURL, language, stopToken);
    const QString transcriptID = co_await std::move(creating);
    QCoro::Task<AssemblyAITranscriptResponse> polling =
        pollUntilComplete(transcriptID, std::move(stopToken));
    AssemblyAITranscriptResponse reply = co_await std::move(polling);

    TranscriptionResult result;
    result.text = reply.text.value_or(QString());
    result.language = std::move(reply.languageCode);
    result.requestedLanguage = std::move(language);
    // The time from the start of the upload to the final reply, pauses included; it is not the
    // length of the audio.
    result.duration = CloudTranscriptionSupport::secondsSince(clock, start);
    co_return result;
}

ProviderHTTPRequest AssemblyAIEngine::uploadRequest(const QByteArray& audioData) const {
    ProviderHTTPRequest upload = request(QByteArrayLiteral("POST"), QStringLiteral("/upload"),
                                         QStringLiteral("Invalid AssemblyAI upload URL"));
    upload.headers.append(
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    upload.body = audioData;
    return upload;
}

ProviderHTTPRequest
AssemblyAIEngine::createTranscriptRequest(const QString& uploadURL,
                                          const std::optional<QString>& language) const {
    ProviderHTTPRequest create = request(QByteArrayLiteral("POST"), QStringLiteral("/transcript"),
                                         QStringLiteral("Invalid AssemblyAI transcript URL"));
    create.headers.append(
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    // The optional members are left out entirely when unset or empty, rather than sent as empty
    // strings.
    QJsonObject job{{QStringLiteral("audio_url"), uploadURL}};
    if (speechModel_ && !speechModel_->isEmpty()) {
        job.insert(QStringLiteral("speech_model"), *speechModel_);
    }
    if (language && !language->isEmpty()) {
        job.insert(QStringLiteral("language_code"), *language);
    }
    create.body = QJsonDocument(job).toJson(QJsonDocument::Compact);
    return create;
}

ProviderHTTPRequest AssemblyAIEngine::pollRequest(const QString& transcriptID) const {
    const QString failure = QStringLiteral("Invalid AssemblyAI poll URL");
    // The id comes from a reply, so it is checked before it becomes part of an address. The
    // failure text is the same as for a base address that does not parse.
    if (!isPlainPathSegment(transcriptID)) {
        throw TranscriptionError::transcriptionFailed(failure);
    }
    return request(QByteArrayLiteral("GET"), QStringLiteral("/transcript/") + transcriptID,
                   failure);
}

// The parameters are taken by value because a coroutine's frame then owns them across each
// suspension; a reference could outlive the caller's object.
QCoro::Task<QString> AssemblyAIEngine::upload(QByteArray audioData,
                                              std::stop_token stopToken) const {
    ProviderHTTPRequest upload = uploadRequest(audioData);
    // The request holds the only reference to the bytes from here.
    audioData = QByteArray();
    QCoro::Task<QByteArray> sending = send(std::move(upload), std::move(stopToken));
    const QByteArray body = co_await std::move(sending);
    co_return AssemblyAIUploadResponse::fromJson(body).uploadURL;
}

QCoro::Task<QString> AssemblyAIEngine::createTranscript(QString uploadURL,
                                                        std::optional<QString> language,
                                                        std::stop_token stopToken) const {
    ProviderHTTPRequest create = createTranscriptRequest(uploadURL, language);
    QCoro::Task<QByteArray> sending = send(std::move(create), std::move(stopToken));
    const QByteArray body = co_await std::move(sending);
    // Only the id is used. The status in this reply is not looked at, so even a job that is
    // already finished is picked up by the first poll.
    co_return AssemblyAITranscriptStatusResponse::fromJson(body).id;
}

QCoro::Task<AssemblyAITranscriptResponse>
AssemblyAIEngine::pollUntilComplete(QString transcriptID, std::stop_token stopToken) const {
    // Built once and before the loop, so a bad id fails without any request being sent. Each
    // attempt sends a copy of it.
    const ProviderHTTPRequest poll = pollRequest(transcriptID);
    const ContinuousClock::Duration interval = ContinuousClock::durationFromSeconds(pollInterval_);
    // Each round is one poll and, unless the reply is final, one pause. With 3 attempts and an
    // interval of 2 s, a job that never finishes gets 3 polls and 3 pauses, so about 6 s of
    // waiting plus the exchanges before the failure. With 0 attempts nothing is sent and the
    // failure follows at once.
    for (int attempt = 0; attempt < maxPollAttempts_; ++attempt) {
        QCoro::Task<QByteArray> sending = send(poll, stopToken);
        const QByteArray body = co_await std::move(sending);
        AssemblyAITranscriptResponse reply = AssemblyAITranscriptResponse::fromJson(body);
        if (reply.status == completedStatus) {
            co_return reply;
        }
        // A failed job ends the polling at once; waiting longer would only repeat the same answer.
        if (reply.status == errorStatus) {
            throw TranscriptionError::transcriptionFailed(
                reply.error.value_or(QStringLiteral("AssemblyAI returned an error")));
        }
        // The pause receives the stop token as well, since most of a long job's time is spent
        // here.
        QCoro::Task<void> waiting =
            CloudTranscriptionSupport::pause(transport_.clock(), interval, stopToken);
        co_await std::move(waiting);
    }
    throw notCompletedInTime();
}

QCoro::Task<QByteArray> AssemblyAIEngine::send(ProviderHTTPRequest request,
                                               std::stop_token stopToken) const {
    // Not a coroutine itself: it hands back performRequest's task, having moved the request and
    // the token into the call.
    return CloudTranscriptionSupport::performRequest(transport_, std::move(request), providerName,
                                                     CloudTranscriptionSupport::retries,
                                                     std::move(stopToken));
}

ProviderHTTPRequest AssemblyAIEngine::request(const QByteArray& method, const QString& path,
                                              const QString& failureMessage) const {
    // Plain concatenation, so the slash has to come from path: a base ending in "/v2" and the path
    // "/upload" give an address ending in "/v2/upload".
    const std::optional<QUrl> url = ProviderHTTPTransport::urlFromText(baseURL_ + path);
    if (!url) {
        throw TranscriptionError::transcriptionFailed(failureMessage);
    }
    // The common part of all three requests. The body stays empty here; the upload and create
    // requests add their own body and Content-Type, and the poll is sent as it is.
    return ProviderHTTPRequest{
        .method = method,
        .url = *url,
        .headers = {{QByteArrayLiteral("Authorization"), apiKey_.toUtf8()}},
        .body = {},
        .timeout = ContinuousClock::durationFromSeconds(requestTimeoutSeconds),
        .maximumResponseBytes = CloudTranscriptionSupport::maximumReplyBytes,
    };
}

} // namespace velmora
