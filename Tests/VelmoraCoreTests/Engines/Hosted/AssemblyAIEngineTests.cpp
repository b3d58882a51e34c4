/*
 * Drives the AssemblyAI engine through its three steps against a loopback server: upload the
 * audio, create a transcript job, then poll that job until it ends. The fixture's constructor
 * scripts successful replies to the first two steps, so most tests script just the polls and run
 * the call with its pauses played through on a test clock. Assertions then look at the result and
 * at the requests the server recorded. Since that record grows with every call, a test that
 * transcribes repeatedly must compare counts before and after.
 */
#include "VelmoraCore/Engines/Hosted/AssemblyAIEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

// The second argument is pasted in as raw JSON and must start with a comma when it is not empty.
// pollReply("error", R"(,"error":"Audio is corrupt")") gives
// {"id":"tr-1","status":"error","error":"Audio is corrupt"}.
std::string pollReply(const std::string& status, const std::string& more = {}) {
    return R"({"id":"tr-1","status":")" + status + "\"" + more + "}";
}

class AssemblyAIEngineTest : public testing::Test {
protected:
    // Both answers repeat for as many calls as a test makes. A test that needs another reply
    // scripts the same path again, which replaces the one set here. The id "tr-1" must match the
    // path that polls() scripts.
    AssemblyAIEngineTest() {
        harness_.server.script(
            "POST", "/v2/upload",
            {LoopbackProviderServer::json(R"({"upload_url":"https://cdn.example/u/1"})")});
        harness_.server.script(
            "POST", "/v2/transcript",
            {LoopbackProviderServer::json(R"({"id":"tr-1","status":"queued"})")});
    }

    // The 2.0 is the pause between polls in seconds, and maxPollAttempts limits how many polls are
    // made before the engine gives up.
    AssemblyAIEngine engine(std::optional<QString> speechModel = std::nullopt,
                            int maxPollAttempts = 5) {
        return AssemblyAIEngine(QStringLiteral("aai-key"), std::move(speechModel),
                                harness_.server.origin() + QStringLiteral("/v2"), 2.0,
                                maxPollAttempts, harness_.transport);
    }

    // Replaces the earlier poll script. When the engine polls more often than there are replies,
    // the last reply repeats, so a single unfinished status is enough to exhaust the attempts.
    void polls(const std::vector<std::string>& replies) {
        std::vector<LoopbackProviderServer::Answer> answers;
        for (const std::string& reply : replies) {
            answers.push_back(LoopbackProviderServer::json(reply));
        }
        harness_.server.script("GET", "/v2/transcript/tr-1", answers);
    }

    // Takes the engine by value, so a temporary from engine() can be passed and stays alive until
    // the task has ended.
    TranscriptionResult transcribe(AssemblyAIEngine engine,
                                   std::optional<QString> language = std::nullopt,
                                   int* pauses = nullptr) {
        return test::runThroughPauses(engine.transcribe(file_, std::move(language), {}),
                                      harness_.clock, pauses);
    }

    // Empty when the call returned a result, which makes a comparison with an expected error fail
    // too.
    std::optional<TranscriptionError> failure(AssemblyAIEngine engine) {
        return test::failureOf<TranscriptionError>([&] { transcribe(std::move(engine)); });
    }

    // Matches the whole path, so "/v2/transcript" finds the job creation but not the polls below
    // it.
    std::vector<LoopbackProviderServer::ReceivedRequest> requestsTo(const std::string& path) const {
        std::vector<LoopbackProviderServer::ReceivedRequest> found;
        for (const auto& request : harness_.server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Usable only where a test has created exactly one job. If none was created, at() throws
    // instead of reading past the end. Callers compare the whole object, so an unexpected extra
    // field fails as well.
    QJsonObject createdJob() const {
        const auto created = requestsTo("/v2/transcript");
        EXPECT_EQ(created.size(), 1u);
        return QJsonDocument::fromJson(QByteArray::fromStdString(created.at(0).body)).object();
    }

    test::ProviderTestHarness harness_;
    test::AudioFiles audio_;
    // Written by audio_, so it must stay declared after it.
    std::filesystem::path file_ = audio_.tone(1.0);
};

TEST_F(AssemblyAIEngineTest, UploadsCreatesTheJobAndPollsUntilItCompletes) {
    // Three polls have two pauses between them: the first poll follows the job creation directly,
    // and nothing is waited for after the final status. At 2 seconds each that gives the duration
    // of 4.0 checked below.
    polls({pollReply("queued"), pollReply("processing"),
           pollReply("completed", R"(,"text":" Hello world ","language_code":"en_us")")});
    int pauses = 0;
    const TranscriptionResult result = transcribe(engine(), QStringLiteral("en"), &pauses);

    // Spaces around the text are kept. The language comes from the reply ("en_us"), while the
    // requested one ("en") is reported separately.
    EXPECT_EQ(result.text, QStringLiteral(" Hello world "));
    EXPECT_EQ(result.language, QStringLiteral("en_us"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("en"));
    EXPECT_EQ(pauses, 2);
    // Upload, job and polls, the two pauses included.
    EXPECT_DOUBLE_EQ(result.duration, 4.0);
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());

    const auto requests = harness_.server.requests();
    // One upload, one job creation and three polls.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].path, "/v2/upload");
    // The key is sent bare, without a "Bearer" prefix.
    EXPECT_EQ(requests[0].header("Authorization"), "aai-key");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(QByteArray::fromStdString(requests[0].body), test::AudioFiles::contents(file_));
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(createdJob(),
              (QJsonObject{{"audio_url", "https://cdn.example/u/1"}, {"language_code", "en"}}));
    for (std::size_t index = 2; index < requests.size(); ++index) {
        EXPECT_EQ(requests[index].method, "GET");
        EXPECT_EQ(requests[index].header("Authorization"), "aai-key");
    }
}

TEST_F(AssemblyAIEngineTest, SpeechModelAndLanguageAreSentOnlyWhenGiven) {
    polls({pollReply("completed", R"(,"text":"x")")});
    transcribe(engine(QStringLiteral("nano")), QStringLiteral("de"));
    EXPECT_EQ(createdJob(), (QJsonObject{{"audio_url", "https://cdn.example/u/1"},
                                         {"speech_model", "nano"},
                                         {"language_code", "de"}}));
}

// An empty string counts as not given; sending it on would ask the service for a model or language
// with no name.
TEST_F(AssemblyAIEngineTest, AnEmptySpeechModelOrLanguageIsLeftOut) {
    polls({pollReply("completed", R"(,"text":"x")")});
    transcribe(engine(QString()), QString());
    EXPECT_EQ(createdJob(), (QJsonObject{{"audio_url", "https://cdn.example/u/1"}}));
}

TEST_F(AssemblyAIEngineTest, OnlyCompletedAndErrorEndThePolling) {
    // One row per way the polling can end. The text is compared only in rows without a failure,
    // because the call throws in the others.
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::optional<QString> failure; // none for a result
        QString text;
        std::size_t polls;
    };
    // Completion without a text is an empty result, not an error. An error status passes on the
    // reply's message or falls back to a fixed one. The comparison is case-sensitive: "Completed"
    // counts as unfinished, so its single reply repeats until all 5 default attempts are used.
    const Case cases[] = {
        {"completed without text", {pollReply("completed")}, std::nullopt, QString(), 1},
        {"error with a message",
         {pollReply("processing"), pollReply("error", R"(,"error":"Audio is corrupt")")},
         QStringLiteral("Audio is corrupt"),
         {},
         2},
        {"error without a message",
         {pollReply("error")},
         QStringLiteral("AssemblyAI returned an error"),
         {},
         1},
        {"a status spelled otherwise is not final",
         {pollReply("Completed", R"(,"text":"x")")},
         QStringLiteral("AssemblyAI transcription did not complete in time"),
         {},
         5},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        polls(testCase.replies);
        // The server's record carries over from row to row, so each row counts only what it added.
        // The totals before the four rows are 0, 1, 3 and 4.
        const std::size_t before = requestsTo("/v2/transcript/tr-1").size();
        // The inner expectation runs only if transcribe() returns; when it throws, the error is
        // caught here and judged below.
        const auto error = test::failureOf<TranscriptionError>(
            [&] { EXPECT_EQ(transcribe(engine()).text, testCase.text); });
        if (testCase.failure) {
            EXPECT_EQ(error, TranscriptionError::transcriptionFailed(*testCase.failure));
        } else {
            EXPECT_FALSE(error);
        }
        EXPECT_EQ(requestsTo("/v2/transcript/tr-1").size() - before, testCase.polls);
    }
}

TEST_F(AssemblyAIEngineTest, WithoutPollsTheJobIsCreatedAndTheCallEndsAtOnce) {
    // A completed reply is waiting, so a single poll would turn the expected failure into a
    // result.
    polls({pollReply("completed")});
    EXPECT_EQ(failure(engine(std::nullopt, 0)),
              TranscriptionError::transcriptionFailed(
                  QStringLiteral("AssemblyAI transcription did not complete in time")));
    EXPECT_EQ(requestsTo("/v2/upload").size(), 1u);
    EXPECT_EQ(requestsTo("/v2/transcript").size(), 1u);
    EXPECT_EQ(requestsTo("/v2/transcript/tr-1").size(), 0u);
}

TEST_F(AssemblyAIEngineTest, AServerErrorOnAPollIsRetriedOnce) {
    // The first poll follows the job without a pause, so the one pause counted below is the wait
    // before the retry.
    harness_.server.script(
        "GET", "/v2/transcript/tr-1",
        {LoopbackProviderServer::json("{}", 503),
         LoopbackProviderServer::json(pollReply("completed", R"(,"text":"ok")"))});
    int pauses = 0;
    EXPECT_EQ(transcribe(engine(), std::nullopt, &pauses).text, QStringLiteral("ok"));
    EXPECT_EQ(pauses, 1);

    // Now the retry meets a 503 as well. The call then ends with the HTTP error and does not go on
    // to the message about running out of time.
    harness_.server.script("GET", "/v2/transcript/tr-1", {LoopbackProviderServer::json("{}", 503)});
    const auto error = failure(engine());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, TranscriptionError::apiError(
                          503, QStringLiteral("AssemblyAI returned HTTP 503. Check credentials, "
                                              "quota, provider status, or the selected model.")));
}

TEST_F(AssemblyAIEngineTest, RepliesThatDoNotDecodeFailWithTheReadError) {
    // The error names the missing key, which tells this failure apart from the upload failure
    // below.
    polls({R"({"id":"tr-1"})"});
    const auto error = test::failureOf<JsonReadError>([&] { transcribe(engine()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, JsonReadError::missingValue(QStringLiteral("status")));

    // The upload fails first, so the incomplete poll reply still scripted above is never reached.
    harness_.server.script("POST", "/v2/upload", {LoopbackProviderServer::json("{}")});
    EXPECT_EQ(test::failureOf<JsonReadError>([&] { transcribe(engine()); }),
              JsonReadError::missingValue(QStringLiteral("upload_url")));
}

// The id comes from the service's reply and becomes the last segment of the poll URL. Slashes and
// dot segments would lead to another path, "?" and "#" would start a query or fragment, and an
// empty id would leave no segment at all.
TEST_F(AssemblyAIEngineTest, AnIdThatIsNoPlainPathSegmentIsNeverPolled) {
    const char* ids[] = {"",     "a/b",   "../upload", "..",    ".",        "tr?x=1",
                         "tr#f", "tr%2F", "tr id",     "tr\\x", "tr\u00e9", "tr\r\nHost: x"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        // A fresh server for each id keeps the request count below at exactly two, the upload and
        // the job creation.
        test::ProviderTestHarness harness;
        harness.server.script("POST", "/v2/upload",
                              {LoopbackProviderServer::json(R"({"upload_url":"u"})")});
        // Built through QJsonObject so that the backslash and the line break are escaped properly
        // and reach the engine as part of the id.
        QJsonObject created{{"id", QString::fromUtf8(id)}};
        harness.server.script(
            "POST", "/v2/transcript",
            {LoopbackProviderServer::json(QJsonDocument(created).toJson().toStdString())});
        AssemblyAIEngine engine(QStringLiteral("aai-key"), std::nullopt,
                                harness.server.origin() + QStringLiteral("/v2"), 2.0, 5,
                                harness.transport);
        const auto error = test::failureOf<TranscriptionError>([&] {
            test::runThroughPauses(engine.transcribe(file_, std::nullopt, {}), harness.clock);
        });
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed(
                             QStringLiteral("Invalid AssemblyAI poll URL")));
        EXPECT_EQ(harness.server.requestCount(), 2u);
    }
    // An ordinary id of digits, letters and hyphens goes into the path unchanged.
    EXPECT_EQ(
        engine().pollRequest(QStringLiteral("5551722-f677-48a6-a1e4-c4e6ac7b8a8f")).url.path(),
        QStringLiteral("/v2/transcript/5551722-f677-48a6-a1e4-c4e6ac7b8a8f"));
}

TEST_F(AssemblyAIEngineTest, ABaseThatIsNoURLFailsBeforeAnythingIsSent) {
    // The request builders throw by themselves, so no call has to be started, and each message
    // names the step whose URL could not be built.
    const AssemblyAIEngine broken(QStringLiteral("k"), std::nullopt, QStringLiteral("not a url"),
                                  2.0, 5, harness_.transport);
    EXPECT_EQ(
        test::failureOf<TranscriptionError>([&] { broken.uploadRequest({}); }),
        TranscriptionError::transcriptionFailed(QStringLiteral("Invalid AssemblyAI upload URL")));
    EXPECT_EQ(test::failureOf<TranscriptionError>(
                  [&] { broken.createTranscriptRequest(QStringLiteral("u"), std::nullopt); }),
              TranscriptionError::transcriptionFailed(
                  QStringLiteral("Invalid AssemblyAI transcript URL")));
    EXPECT_EQ(engine().uploadRequest({}).timeout, 60s);
}

TEST_F(AssemblyAIEngineTest, AMissingKeyReadsNothingAndSendsNothing) {
    // The file does not exist, so any attempt to read it before checking the key would surface as
    // a different error.
    AssemblyAIEngine keyless(QString(), std::nullopt,
                             harness_.server.origin() + QStringLiteral("/v2"), 2.0, 5,
                             harness_.transport);
    EXPECT_EQ(test::failureOf<TranscriptionError>([&] {
                  test::runThroughPauses(keyless.transcribe("/nonexistent.wav", std::nullopt, {}),
                                         harness_.clock);
              }),
              TranscriptionError::missingAPIKey());
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

TEST_F(AssemblyAIEngineTest, ACancelDuringAPollPauseEndsTheCallAtOnce) {
    polls({pollReply("processing")});
    // Kept in a named variable because the task below runs on after the statement that started it.
    AssemblyAIEngine assemblyAI = engine();
    std::stop_source stop;
    test::RunningTask<TranscriptionResult> running(
        assemblyAI.transcribe(file_, std::nullopt, stop.get_token()));
    // Waits until the engine sits in the pause after its first poll, so that the stop interrupts
    // the pause and not a request.
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseIsDue(harness_.clock); }));
    stop.request_stop();
    ASSERT_TRUE(running.waitForEnd());
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    // Ten seconds would cover five poll intervals, so a loop that was still alive would have
    // polled again.
    harness_.clock.advance(10s);
    EXPECT_EQ(requestsTo("/v2/transcript/tr-1").size(), 1u);
}

} // namespace
} // namespace velmora
