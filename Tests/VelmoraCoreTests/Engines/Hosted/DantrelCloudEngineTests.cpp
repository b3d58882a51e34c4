/*
 * Runs DantrelCloudEngine against a loopback HTTP server, with scripted access tokens and a clock
 * that moves only when a test advances it. The fixture records consent and scripts an accepted
 * create request; a test then scripts the status answers, starts a call through transcribe or
 * failure, and compares the result, the recorded requests and the pauses between polls. Server,
 * clock, consent and token script are shared by the engines a test gets from engine(), so request
 * and token counts add up over several calls. Answers have to be scripted before the call that
 * consumes them. SetUp and TearDown check around each test that no temporary upload file is left
 * behind.
 */
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/CloudProviderConsentError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"
#include "VelmoraCoreTests/Engines/Cloud/HostedUploadFixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;
using Answer = LoopbackProviderServer::Answer;

// The status path contains the job id that created() answers by default, so a test that answers
// another id has to pass its own path to statuses().
const std::string createPath = "/v1/transcriptions";
const std::string statusPath = "/v1/transcriptions/job-1";

// The second argument is pasted in unescaped after the status value, so it has to start with a
// comma: status("failed", R"(,"error":"x")") gives {"status":"failed","error":"x"}.
Answer status(const std::string& state, const std::string& more = {}) {
    return LoopbackProviderServer::json(R"({"status":")" + state + "\"" + more + "}");
}

// The transcript goes into the JSON unescaped, so a quote or backslash in it would break the
// answer. The language is fixed at "en", which lets a test that requests "de" tell the reported
// language from the requested one.
Answer completed(const std::string& transcript = "Hello there") {
    return status("completed",
                  R"(,"transcript":")" + transcript + R"(","language":"en","minutes":0.5)");
}

// The access tokens the account session hands out, one per question; the
// last is repeated.
class ScriptedTokens {
public:
    // Needs at least one answer, because next() reads the front of the queue without checking.
    explicit ScriptedTokens(std::deque<std::optional<QString>> answers)
        : answers_(std::move(answers)) {}

    // The task reaches back through this, so the ScriptedTokens object has to outlive every engine
    // that was given its provider.
    DantrelCloudEngine::TokenProvider provider() {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> answer = next();
            co_return answer;
        };
    }

    int asked() const { return asked_; }

private:
    // With token-1 and token-2 queued, the first question takes token-1 off and the second returns
    // token-2, which stays for all later ones. Keeping the last entry also means front() never
    // meets an empty queue.
    std::optional<QString> next() {
        ++asked_;
        std::optional<QString> answer = answers_.front();
        if (answers_.size() > 1) {
            answers_.pop_front();
        }
        return answer;
    }

    std::deque<std::optional<QString>> answers_;
    int asked_ = 0;
};

// The parts of a recorded multipart body.
struct UploadBody {
    // The head runs from the first boundary line through the blank line that ends the audio part's
    // headers. The audio stops before the line break that belongs to the closing boundary.
    std::string boundary;
    std::string head;
    std::string audio;
};

class DantrelCloudEngineTest : public testing::Test {
protected:
    // Every test starts with consent given and a create answer naming job-1. A test that needs
    // something else overrides it by calling acknowledge or created() again.
    DantrelCloudEngineTest() {
        consent_.acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                             CloudProviderConsent::ContentType::transcriptionAudio);
        created();
    }

    // A file that is already there would later be blamed on this test, so the check is fatal and
    // the test body does not run.
    void SetUp() override { ASSERT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty()); }

    // Runs after the test body even when an assertion in it failed, so calls that end in an error
    // are checked for leftovers as well.
    void TearDown() override {
        EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty())
            << test::hostedUploadFilesLeftBehind().join(u' ').toStdString();
    }

    void created(const std::string& body = R"({"job_id":"job-1"})", int statusCode = 201) {
        harness_.server.script("POST", createPath,
                               {LoopbackProviderServer::json(body, statusCode)});
    }

    // One answer can serve several polls: the deadline test scripts a single "processing" and
    // expects three status requests to receive it.
    void statuses(std::vector<Answer> answers, const std::string& path = statusPath) {
        harness_.server.script("GET", path, std::move(answers));
    }

    // Each engine built here draws on the same tokens_, so a second call in one test continues the
    // token script where the first one stopped.
    DantrelCloudEngine engine(HostedCloudUploadPlan::Limits limits = {},
                              double pollTimeout = HostedCloudPollBackoff::defaultTimeout) {
        return DantrelCloudEngine(QUrl(harness_.server.origin()), tokens_.provider(), consent_,
                                  harness_.transport, std::move(limits), pollTimeout);
    }

    // Runs the call to its end, taking every pause it makes on the clock,
    // and keeps the pauses' lengths in seconds.
    TranscriptionResult transcribe(DantrelCloudEngine engine, const std::filesystem::path& file,
                                   std::optional<QString> language = std::nullopt) {
        // Cleared so that the list describes this call alone. It is filled as the call runs and
        // therefore stays readable when the call ends in an error.
        pauses_.clear();
        // The engine is a by-value parameter and so is destroyed after this local, which keeps it
        // alive for as long as the coroutine may use it.
        test::RunningTask<TranscriptionResult> running(
            engine.transcribe(file, std::move(language), {}));
        while (!running.finished()) {
            if (!running.waitUntil([&] { return test::pauseIsDue(harness_.clock); })) {
                throw std::runtime_error("the call neither ended nor paused");
            }
            // The call may have ended during the wait. Without asking again, the line below could
            // dereference the deadline of a pause that does not exist.
            if (!running.finished()) {
                const auto pause = *harness_.clock.earliestPendingDeadline() - harness_.clock.now();
                pauses_.push_back(std::chrono::duration<double>(pause).count());
                // Moving the clock by exactly the measured distance lands on the deadline, so the
                // list holds the engine's own delays. For pauses of 1, 2 and 4 s the clock stands
                // at 1, 3 and 7 s after the start.
                harness_.clock.advance(pause);
            }
        }
        // Throws the error if the call ended with one; failure() relies on that to catch it.
        return running.take();
    }

    // The result is compared directly with an expected error. An empty optional equals no error
    // value, so a call that unexpectedly succeeds fails such a comparison.
    template <typename Error>
    std::optional<Error> failure(DantrelCloudEngine engine, const std::filesystem::path& file,
                                 std::optional<QString> language = std::nullopt) {
        return test::failureOf<Error>([&] { transcribe(std::move(engine), file, language); });
    }

    std::optional<TranscriptionError> failure(const std::filesystem::path& file) {
        return failure<TranscriptionError>(engine(), file);
    }

    // Searches everything the server has recorded during the test, not just the latest call, so
    // expected counts have to include earlier calls.
    std::vector<LoopbackProviderServer::ReceivedRequest> requestsTo(const std::string& path) const {
        std::vector<LoopbackProviderServer::ReceivedRequest> found;
        for (const auto& request : harness_.server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // The one create request's body split at its audio part.
    UploadBody uploadBody() const {
        const auto creates = requestsTo(createPath);
        // googletest's fatal assertions need a function returning void, so this one records a
        // failure and then leaves by hand before creates[0] is touched.
        EXPECT_EQ(creates.size(), 1u);
        if (creates.empty()) {
            return {};
        }
        const std::string type = creates[0].header("Content-Type").value_or("");
        const std::string prefix = "multipart/form-data; boundary=";
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // starts-with test.
        EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
        UploadBody body;
        body.boundary = type.substr(prefix.size());
        const std::string& bytes = creates[0].body;
        // The first match is the audio part's header, because the encoded sound comes after it.
        // Bytes in the sound that happen to look the same cannot move the split.
        const std::size_t headEnd = bytes.find("Content-Type: audio/mp4\r\n\r\n");
        const std::string closing = "\r\n--" + body.boundary + "--\r\n";
        EXPECT_NE(headEnd, std::string::npos);
        // The size is compared first because the subtraction is unsigned and would wrap around for
        // a body shorter than the closing boundary.
        EXPECT_TRUE(bytes.size() >= closing.size() &&
                    bytes.compare(bytes.size() - closing.size(), closing.size(), closing) == 0);
        const std::size_t audioStart = headEnd + std::strlen("Content-Type: audio/mp4\r\n\r\n");
        body.head = bytes.substr(0, audioStart);
        // Takes what lies between the head and the closing boundary: in a body of 1000 bytes with
        // a head of 300 and a closing of 50, the audio is 650 bytes. Leaving out the final line
        // break is what allows a byte-for-byte comparison with the source file.
        body.audio = bytes.substr(audioStart, bytes.size() - closing.size() - audioStart);
        return body;
    }

    // Builds the exact head expected, in the order kind, language, audio. An empty language leaves
    // that part out altogether, and the file name has to be passed in its escaped form because it
    // is inserted as it is.
    static std::string fields(const std::string& boundary, const std::string& language,
                              const std::string& fileName) {
        std::string head = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\n"
                           "recording_final\r\n";
        if (!language.empty()) {
            head += "--" + boundary +
                    "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n" + language +
                    "\r\n";
        }
        return head + "--" + boundary +
               "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"" + fileName +
               "\"\r\nContent-Type: audio/mp4\r\n\r\n";
    }

    // Has to stay above consent_, which is built from its defaults; members are initialised in the
    // order they are declared.
    test::ProviderTestHarness harness_;
    CloudProviderConsent consent_{AppPreferences(harness_.defaults)};
    // Two different values make a token refresh visible in the Authorization header.
    ScriptedTokens tokens_{{QStringLiteral("token-1"), QStringLiteral("token-2")}};
    test::HostedUploadFixtures media_;
    std::vector<double> pauses_;
};

TEST_F(DantrelCloudEngineTest, ConvertsAWavUploadsItAndPollsUntilTheJobCompletes) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("dictation.wav"), 2);
    // The blanks around the transcript show that the text is handed on untrimmed.
    statuses({status("queued"), status("processing"), completed(" Hallo Welt ")});
    const TranscriptionResult result = transcribe(engine(), recording, QStringLiteral("de"));

    EXPECT_EQ(result.text, QStringLiteral(" Hallo Welt "));
    EXPECT_EQ(result.language, QStringLiteral("en"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("de"));
    EXPECT_EQ(result.segments, std::nullopt);
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());
    // Status requests 1, 3 and 7 s after the job was created.
    EXPECT_EQ(pauses_, (std::vector<double>{1, 2, 4}));
    // The duration is the time the call spent on the harness clock, 1 + 2 + 4 s, and not the 0.5
    // minutes named in the server's answer.
    EXPECT_DOUBLE_EQ(result.duration, 7.0);

    const auto requests = harness_.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    // All four requests carry the first token: it is fetched once per call and kept while the
    // server accepts it.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-1");
    for (std::size_t index = 1; index < requests.size(); ++index) {
        EXPECT_EQ(requests[index].method, "GET");
        EXPECT_EQ(requests[index].path, statusPath);
        EXPECT_EQ(requests[index].header("Authorization"), "Bearer token-1");
    }
    const UploadBody body = uploadBody();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Boundary-[0-9A-F-]{36}$"))
                    .match(QString::fromStdString(body.boundary))
                    .hasMatch())
        << body.boundary;
    // A converted upload gets a generated name that cannot be known in advance. The pattern checks
    // its form and captures it, so that the whole head can then be compared exactly.
    const QRegularExpressionMatch name =
        QRegularExpression(
            QStringLiteral("filename=\"(dantrel_cloud_upload_[0-9]+_[A-Za-z0-9_-]{12}"
                           "\\.m4a)\""))
            .match(QString::fromStdString(body.head));
    ASSERT_TRUE(name.hasMatch()) << body.head;
    EXPECT_EQ(body.head, fields(body.boundary, "de", name.captured(1).toStdString()));

    // The converter's output is not compared byte by byte; the sent audio is written to a file and
    // probed instead. The stereo source has to arrive as mono AAC at 16 kHz.
    const std::filesystem::path sent =
        media_.write(QStringLiteral("sent.m4a"), QByteArray::fromStdString(body.audio));
    const QMap<QString, QString> stream = test::probeAudio(sent);
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")), QStringLiteral("16000"));
    EXPECT_EQ(stream.value(QStringLiteral("channels")), QStringLiteral("1"));
    // Cleaning up after the upload may remove the converted copy but not the user's recording.
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_EQ(tokens_.asked(), 1);
}

TEST_F(DantrelCloudEngineTest, AShortM4aGoesUpUnderItsOwnNameByteForByte) {
    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("Voice memo.M4A"));
    const QByteArray before = test::sha256Of(recording);
    // An empty transcript is a valid result. A completed answer with no transcript member at all
    // ends as invalidResponse, as the table of odd answers below shows.
    statuses({completed("")});
    const TranscriptionResult result = transcribe(engine(), recording, QString());

    EXPECT_EQ(result.text, QString());
    // The empty language is still reported as an empty string, not as an absent one, although no
    // field was sent for it.
    EXPECT_EQ(result.requestedLanguage, QString());
    const UploadBody body = uploadBody();
    // An empty language sends no language field.
    EXPECT_EQ(body.head, fields(body.boundary, "", "Voice memo.M4A"));
    EXPECT_TRUE(QByteArray::fromStdString(body.audio) == test::AudioFiles::contents(recording));
    EXPECT_EQ(test::sha256Of(recording), before);
}

// The quote in this name would close the filename attribute, and the two line breaks would end the
// part's headers, so that the rest would be read as content. They are sent as %22, %0D and %0A,
// while blanks and semicolons stay as they are.
TEST_F(DantrelCloudEngineTest, AFileNameCannotAddFieldsToTheForm) {
    const std::filesystem::path recording =
        media_.shortM4a(QStringLiteral("a\"; name=\"kind\r\n\r\nx.m4a"));
    statuses({completed()});
    transcribe(engine(), recording);
    const UploadBody body = uploadBody();
    EXPECT_EQ(body.head, fields(body.boundary, "", "a%22; name=%22kind%0D%0A%0D%0Ax.m4a"));
    EXPECT_EQ(DantrelCloudEngine::formFileName(QStringLiteral("plain name.m4a")),
              QStringLiteral("plain name.m4a"));
}

TEST_F(DantrelCloudEngineTest, TheJobIdIsOnePathSegment) {
    // The base address has a path and a trailing slash. Both requests below have to keep /api and
    // join it without doubling the slash.
    const DantrelCloudEngine hosted(QUrl(harness_.server.origin() + QStringLiteral("/api/")),
                                    tokens_.provider(), consent_, harness_.transport, {}, 600);
    // An unescaped slash would split the id into several segments, and ? or # would begin a query
    // or fragment. The percent sign is escaped too, so "%e" arrives as "%25e". The dots can stay,
    // since between escaped slashes they form no segment of their own.
    EXPECT_EQ(hosted.jobStatusRequest(QStringLiteral("a/../b?c#d%e f"), QStringLiteral("t"))
                  .url.toString(QUrl::FullyEncoded),
              harness_.server.origin() +
                  QStringLiteral("/api/v1/transcriptions/a%2F..%2Fb%3Fc%23d%25e%20f"));
    EXPECT_EQ(hosted.createJobRequest(QStringLiteral("B"), "/tmp/body", QStringLiteral("t"))
                  .url.toString(QUrl::FullyEncoded),
              harness_.server.origin() + QStringLiteral("/api/v1/transcriptions"));

    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("memo.m4a"));
    // Escaping cannot help with these ids: "." and ".." hold nothing to escape yet count as path
    // steps, and an empty id names no job. They are refused when the create answer is read, so the
    // three requests counted below are all creates.
    for (const char* unusable : {R"({"job_id":".."})", R"({"job_id":""})", R"({"job_id":"."})"}) {
        created(unusable);
        EXPECT_EQ(failure(recording), TranscriptionError::invalidResponse()) << unusable;
    }
    EXPECT_TRUE(requestsTo("/v1/transcriptions/..").empty());
    EXPECT_EQ(harness_.server.requestCount(), 3u);
}

TEST_F(DantrelCloudEngineTest, OnlyA201WithAJobIdCreatesAJob) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("take.wav"), 1);
    const struct {
        const char* behaviour;
        const char* body;
        int statusCode;
    } cases[] = {
        {"200 is no creation", R"({"job_id":"job-1"})", 200},
        {"202 is no creation", R"({"job_id":"job-1"})", 202},
        {"a 201 without job_id", R"({"id":"job-1"})", 201},
        {"a 201 whose job_id is no string", R"({"job_id":17})", 201},
        {"a 201 that is no JSON", "created", 201},
    };
    // Each round replaces the create answer. The recording is a WAV and is converted every time,
    // so the leftover check covers the converted file after each kind of refusal.
    for (const auto& test : cases) {
        created(test.body, test.statusCode);
        EXPECT_EQ(failure(recording), TranscriptionError::invalidResponse()) << test.behaviour;
        EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty()) << test.behaviour;
    }
    // None of the answers may lead to a poll, even where the body names job-1.
    EXPECT_TRUE(requestsTo(statusPath).empty());
}

// A job the service reports as failed passes its reason on, or a fixed text if there is none. A
// reply that cannot be understood becomes invalidResponse, and an HTTP error status becomes
// apiError with the server's message.
TEST_F(DantrelCloudEngineTest, AJobThatFailsOrAnswersOddlyEndsTheCall) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("take.wav"), 1);
    const struct {
        const char* behaviour;
        Answer answer;
        TranscriptionError expected;
    } cases[] = {
        {"failed with its reason", status("failed", R"(,"error":"Audio was silent")"),
         TranscriptionError::transcriptionFailed(QStringLiteral("Audio was silent"))},
        {"failed without a reason", status("failed"),
         TranscriptionError::transcriptionFailed(
             QStringLiteral("Dantrel Cloud transcription failed."))},
        {"completed without a transcript", status("completed", R"(,"language":"en")"),
         TranscriptionError::invalidResponse()},
        {"a status without status", LoopbackProviderServer::json(R"({"transcript":"hi"})"),
         TranscriptionError::invalidResponse()},
        {"a status of the wrong type", LoopbackProviderServer::json(R"({"status":3})"),
         TranscriptionError::invalidResponse()},
        {"a status answered 202", LoopbackProviderServer::json(R"({"status":"completed"})", 202),
         TranscriptionError::invalidResponse()},
        {"a status answered 404", LoopbackProviderServer::json(R"({"message":"No such job"})", 404),
         TranscriptionError::apiError(404, QStringLiteral("No such job"))},
    };
    for (const auto& test : cases) {
        statuses({test.answer});
        EXPECT_EQ(failure(recording), test.expected) << test.behaviour;
        EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty()) << test.behaviour;
    }
    // The prefix is added by message(). The error itself carries just the reason, which is why the
    // table above compares without it.
    EXPECT_EQ(TranscriptionError::transcriptionFailed(
                  QStringLiteral("Dantrel Cloud transcription failed."))
                  .message(),
              QStringLiteral("Transcription failed: Dantrel Cloud transcription failed."));
}

TEST_F(DantrelCloudEngineTest, A401WhilePollingAsksForATokenOnce) {
    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("memo.m4a"));
    const Answer unauthorized = LoopbackProviderServer::json(R"({"error":"expired"})", 401);
    statuses({unauthorized, status("processing"), completed()});
    EXPECT_EQ(transcribe(engine(), recording).text, QStringLiteral("Hello there"));
    // One question at the start of the call and one after the 401.
    EXPECT_EQ(tokens_.asked(), 2);
    // The request with the new token is not sent at once: it waits for the next step of the
    // backoff, so the 401 uses up a poll like a running status does.
    EXPECT_EQ(pauses_, (std::vector<double>{1, 2, 4}));
    const auto polls = requestsTo(statusPath);
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0].header("Authorization"), "Bearer token-1");
    EXPECT_EQ(polls[1].header("Authorization"), "Bearer token-2");
    EXPECT_EQ(polls[2].header("Authorization"), "Bearer token-2");
}

TEST_F(DantrelCloudEngineTest, ASecond401OrNoTokenAfterOneSignsOut) {
    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("memo.m4a"));
    const Answer unauthorized = LoopbackProviderServer::json("", 401);
    // The running status between the two 401 answers does not renew the allowance. The second 401
    // ends the call at the third poll, and the completed answer is never fetched.
    statuses({unauthorized, status("processing"), unauthorized, completed()});
    EXPECT_EQ(failure(recording), TranscriptionError::notSignedIn());
    EXPECT_EQ(requestsTo(statusPath).size(), 3u);
    EXPECT_EQ(tokens_.asked(), 2);

    // Here the session has no token left when asked again, so the call ends after the first 401
    // without a second poll.
    ScriptedTokens signedOutMeanwhile({QStringLiteral("token-1"), std::nullopt});
    statuses({unauthorized, completed()});
    const DantrelCloudEngine hosted(QUrl(harness_.server.origin()), signedOutMeanwhile.provider(),
                                    consent_, harness_.transport, {}, 600);
    EXPECT_EQ(failure<TranscriptionError>(hosted, recording), TranscriptionError::notSignedIn());
    EXPECT_EQ(signedOutMeanwhile.asked(), 2);
    EXPECT_EQ(TranscriptionError::notSignedIn().message(),
              QStringLiteral("Sign in to use Dantrel Cloud."));
}

// Unlike a 401 during polling, one on the create request brings neither a second token nor a
// second upload. The recording is a WAV, so TearDown also checks that its converted copy is gone.
TEST_F(DantrelCloudEngineTest, A401OnCreateSignsOutAtOnce) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("take.wav"), 1);
    created(R"({"error":"unauthorized","message":"Token expired"})", 401);
    EXPECT_EQ(failure(recording), TranscriptionError::notSignedIn());
    EXPECT_EQ(requestsTo(createPath).size(), 1u);
    EXPECT_EQ(tokens_.asked(), 1);
}

TEST_F(DantrelCloudEngineTest, ErrorStatusesReadTheServicePayload) {
    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("memo.m4a"));
    const QString busy = DantrelCloudEngine::rateLimitedDefaultMessage;
    // For a 429 the server's message is used only if the code is rate_limited and the whole
    // payload decodes; "limit_minutes" given as a string is enough to lose it. The other statuses
    // take the message whatever the code says, and fall back to a fixed text without one.
    const struct {
        const char* behaviour;
        const char* body;
        int statusCode;
        TranscriptionError expected;
    } cases[] = {
        {"rate_limited with a message", R"({"error":"rate_limited","message":"Slow down"})", 429,
         TranscriptionError::rateLimited(QStringLiteral("Slow down"))},
        {"rate_limited in the object form",
         R"({"error":{"code":"rate_limited","message":"Wait 5 minutes"}})", 429,
         TranscriptionError::rateLimited(QStringLiteral("Wait 5 minutes"))},
        {"rate_limited without a message", R"({"error":"rate_limited"})", 429,
         TranscriptionError::rateLimited(busy)},
        {"429 with an empty body", "", 429, TranscriptionError::rateLimited(busy)},
        {"429 with another code keeps the fixed text",
         R"({"error":"quota_exceeded","message":"Monthly quota used"})", 429,
         TranscriptionError::rateLimited(busy)},
        {"429 whose payload does not decode",
         R"({"error":"rate_limited","message":"Slow","limit_minutes":"5"})", 429,
         TranscriptionError::rateLimited(busy)},
        {"500 without a payload", "<html>oops</html>", 500,
         TranscriptionError::apiError(500, QStringLiteral("Dantrel Cloud request failed."))},
        {"500 with a message", R"({"error":"internal","message":"Oops"})", 500,
         TranscriptionError::apiError(500, QStringLiteral("Oops"))},
        {"413 with a message", R"({"message":"Too large"})", 413,
         TranscriptionError::apiError(413, QStringLiteral("Too large"))},
    };
    for (const auto& test : cases) {
        created(test.body, test.statusCode);
        EXPECT_EQ(failure(recording), test.expected) << test.behaviour;
    }
    statuses({LoopbackProviderServer::json("", 500)});
    // The loop left a failing create answer in place. Accepting the job again lets the 500 arrive
    // on the status request, which has to be reported in the same way.
    created();
    const std::optional<TranscriptionError> onPoll = failure(recording);
    ASSERT_TRUE(onPoll);
    EXPECT_EQ(QString::fromUtf8(onPoll->what()),
              QStringLiteral("API error (500): Dantrel Cloud request failed."));
}

TEST_F(DantrelCloudEngineTest, TheDeadlineIsLookedAtOnlyAfterARunningStatus) {
    const std::filesystem::path recording = media_.shortM4a(QStringLiteral("memo.m4a"));
    statuses({status("processing")});
    // The last pause is not cut to the time remaining: at 3 s only 2 s are left, yet the full 4 s
    // are taken and one more poll is made before the call gives up.
    const std::optional<TranscriptionError> timedOut =
        failure<TranscriptionError>(engine({}, 5), recording);
    EXPECT_EQ(timedOut, TranscriptionError::transcriptionFailed(
                            QStringLiteral("Dantrel Cloud transcription timed out.")));
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(QString::fromUtf8(timedOut->what()),
              QStringLiteral("Transcription failed: Dantrel Cloud transcription timed out."));
    // Polls at 1, 3 and 7 s: the third is the first at or after 5 s.
    EXPECT_EQ(pauses_, (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(requestsTo(statusPath).size(), 3u);

    // A completed status after the deadline still counts.
    statuses({status("processing"), completed()});
    // With a limit of 2 s the poll at 1 s is still in time, and the next one comes at 3 s. Its
    // completed answer is accepted because the deadline is compared only when the job is still
    // running.
    EXPECT_EQ(transcribe(engine({}, 2), recording).text, QStringLiteral("Hello there"));
    EXPECT_EQ(pauses_, (std::vector<double>{1, 2}));
}

TEST_F(DantrelCloudEngineTest, ConsentAndSignInComeBeforeTheFileIsRead) {
    // The file does not exist, so reading it first would surface as a different error from the two
    // expected here.
    const std::filesystem::path missing = media_.folder() / "not-there.wav";
    // Replaces the acknowledgement made by the fixture with one that the engine does not accept as
    // consent.
    consent_.acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                         CloudProviderConsent::ContentType::transcriptionAudio, 0);
    const std::optional<CloudProviderConsentError> noConsent =
        failure<CloudProviderConsentError>(engine(), missing);
    EXPECT_EQ(noConsent,
              CloudProviderConsentError(QStringLiteral("Dantrel Cloud"),
                                        CloudProviderConsent::ContentType::transcriptionAudio,
                                        {QStringLiteral("recording audio")}));
    // Consent is checked before the account session is asked for anything.
    EXPECT_EQ(tokens_.asked(), 0);

    consent_.acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                         CloudProviderConsent::ContentType::transcriptionAudio);
    ScriptedTokens signedOut({std::nullopt});
    const DantrelCloudEngine hosted(QUrl(harness_.server.origin()), signedOut.provider(), consent_,
                                    harness_.transport, {}, 600);
    EXPECT_EQ(failure<TranscriptionError>(hosted, missing), TranscriptionError::notSignedIn());
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

TEST_F(DantrelCloudEngineTest, RecordingsThatCannotBeSentAreRefusedBeforeUploading) {
    test::AudioFiles audio;
    // The tone lasts 0.05 s, under the 0.1 s minimum that the error carries.
    const std::optional<TranscriptionAudioValidationError> tooShort =
        failure<TranscriptionAudioValidationError>(engine(), audio.tone(0.05));
    EXPECT_EQ(tooShort, TranscriptionAudioValidationError::tooShort(0.1));
    const std::optional<TranscriptionAudioValidationError> empty =
        failure<TranscriptionAudioValidationError>(engine(),
                                                   media_.silentWav(QStringLiteral("none.wav"), 0));
    EXPECT_EQ(empty, TranscriptionAudioValidationError::noFrames());

    // The extension promises audio but the content is text. This and the movie without a sound
    // track end as PlatformError, not as a validation error.
    const std::filesystem::path text = media_.write(QStringLiteral("notes.wav"), "plain words\n");
    EXPECT_TRUE(failure<PlatformError>(engine(), text));
    const std::filesystem::path silentMovie =
        media_.movieWithoutAudio(QStringLiteral("screen.mp4"), 1);
    EXPECT_TRUE(failure<PlatformError>(engine(), silentMovie));

    HostedCloudUploadPlan::Limits shortLimit;
    shortLimit.maxDuration = 60;
    // At 8,000 frames a second this file lasts 61 s, one second over the limit set above. The
    // message gives the 60 s as one minute.
    EXPECT_EQ(failure<TranscriptionError>(engine(shortLimit),
                                          media_.silentWav(QStringLiteral("long.wav"), 8'000 * 61)),
              TranscriptionError::transcriptionFailed(
                  QStringLiteral("Recording is longer than the 1-minute Dantrel Cloud limit.")));
    // Holds for all five recordings: each is refused before a job is created.
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

TEST_F(DantrelCloudEngineTest, AStatusReplyThatNeverEndsTimesOutAndCleansUp) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("take.wav"), 1);
    Answer endless;
    endless.chunks = {R"({"status":)", R"("completed"})"};
    endless.contentType = LoopbackProviderServer::uncompressedType;
    // The gate holds back the chunk at index 1 and the test never opens it, so the engine receives
    // the beginning of the JSON and then waits.
    endless.bodyGates = {{1, "never"}};
    statuses({endless});
    // Kept in a variable declared before the task, because the coroutine may use the engine until
    // it ends; a temporary would be gone after the statement that starts the call.
    DantrelCloudEngine hosted = engine();
    test::RunningTask<TranscriptionResult> running(hosted.transcribe(recording, std::nullopt, {}));
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseIsDue(harness_.clock); }));
    harness_.clock.advance(1s);
    // The create answer was one chunk; the status answer's first is the second.
    ASSERT_TRUE(running.waitUntil([&] { return harness_.server.chunksSent() >= 2; }));
    EXPECT_FALSE(running.finished());
    // The clock moves only once part of the reply has been sent, so the time runs out on a reply
    // in progress and not on the connection or the pause before it.
    harness_.clock.advance(60s);
    ASSERT_TRUE(running.waitForEnd());
    const std::optional<TranscriptionError> error =
        test::failureOf<TranscriptionError>([&] { running.take(); });
    ASSERT_TRUE(error);
    // Only the kind of error and the presence of a text are fixed here, not the wording.
    EXPECT_EQ(error->errorCase(), TranscriptionError::Case::transcriptionFailed);
    EXPECT_FALSE(error->payloadText().isEmpty());
}

TEST_F(DantrelCloudEngineTest, CancellingWhilePollingStaysACancellation) {
    const std::filesystem::path recording = media_.stereoWav(QStringLiteral("take.wav"), 1);
    statuses({status("processing")});
    std::stop_source stop;
    DantrelCloudEngine hosted = engine();
    test::RunningTask<TranscriptionResult> running(
        hosted.transcribe(recording, std::nullopt, stop.get_token()));
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseIsDue(harness_.clock); }));
    harness_.clock.advance(1s);
    ASSERT_TRUE(running.waitUntil([&] { return requestsTo(statusPath).size() == 1; }));
    // Waits until the engine is inside its second pause, so that the stop request meets a sleeping
    // call and not a request under way.
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseTaken(harness_.clock, 2s); }));
    stop.request_stop();
    // The clock is not advanced after the stop, so the call can end only if cancelling wakes it
    // from the pause.
    ASSERT_TRUE(running.waitForEnd());
    // The cancellation has to reach the caller under its own type and not be turned into a
    // TranscriptionError.
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    EXPECT_EQ(requestsTo(statusPath).size(), 1u);
}

} // namespace
} // namespace velmora
