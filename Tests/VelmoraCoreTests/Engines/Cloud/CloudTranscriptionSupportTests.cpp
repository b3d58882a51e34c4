/*
 * Exercises the helpers that cloud engines share: building a multipart request, checking the file
 * size and performing the exchange with its single retry. The multipart and size tests are plain
 * function calls, while the request tests send real HTTP to loopback servers. Timeouts and retry
 * pauses run on the harness clock, which moves only when a test or runThroughPauses advances it,
 * so 120-second limits can be tested exactly and without waiting. Failures are caught by type
 * through failureOf, which keeps HTTP status errors, transport errors and cancellation apart.
 */
#include "Support/NetworkReplyHead.h"
#include "Support/RawHttpRecorder.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Cloud/CloudTranscriptionSupport.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace Support = CloudTranscriptionSupport;
using namespace std::chrono_literals;
using test::LoopbackProviderServer;

// Takes everything after "boundary=" in the Content-Type header. The boundary differs from request
// to request, so tests have to read it back before they can build the expected body.
QString boundaryOf(const ProviderHTTPRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (name == "Content-Type") {
            return QString::fromUtf8(value).section(QStringLiteral("boundary="), 1);
        }
    }
    // An empty result means no Content-Type header was present; the boundary pattern and the
    // header comparison would then both fail.
    return {};
}

// The body the OpenAI-style endpoint expects, framed by boundary.
QByteArray expectedMultipartBody(const QByteArray& boundary, const QByteArray& model,
                                 const std::optional<QByteArray>& language,
                                 const QByteArray& audio) {
    // Each part opens with two dashes and the boundary; the closing delimiter further down has two
    // more dashes after it.
    const QByteArray line = "--" + boundary + "\r\n";
    QByteArray body = line + "Content-Disposition: form-data; name=\"model\"\r\n\r\n" + model +
                      "\r\n" + line +
                      "Content-Disposition: form-data; name=\"response_format\"\r\n\r\n"
                      "verbose_json\r\n";
    // With no language the whole part is absent, rather than present with an empty value.
    if (language) {
        body +=
            line + "Content-Disposition: form-data; name=\"language\"\r\n\r\n" + *language + "\r\n";
    }
    // The audio comes last, after the text fields, and its bytes go in unencoded between the blank
    // line and the closing delimiter.
    body += line +
            "Content-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
            "Content-Type: audio/wav\r\n\r\n" +
            audio + "\r\n--" + boundary + "--\r\n";
    return body;
}

TEST(CloudTranscriptionSupportMultipartTests, BodyIsFramedByteForByte) {
    // The explicit length of 17 keeps the zero byte from ending the data early: 4 bytes of RIFF, 2
    // control bytes, a line break, 2 dashes, 6 letters and 0xff. The line break followed by dashes
    // resembles a delimiter, and 0xff is not valid UTF-8, so escaping or text conversion of the
    // audio would show up in the comparison.
    const QByteArray audio("RIFF\x00\x01\r\n--binary\xff", 17);
    struct Case {
        const char* name;
        std::optional<QString> language;
        std::optional<QByteArray> sent;
    };
    // An empty language counts as none, and a regional code is not shortened: "en-US" must not
    // arrive as "en".
    const Case cases[] = {
        {"no language", std::nullopt, std::nullopt},
        {"empty language", QString(), std::nullopt},
        {"language sent unchanged", QStringLiteral("en-US"), QByteArray("en-US")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ProviderHTTPRequest request = Support::makeMultipartRequest(
            QStringLiteral("https://api.example.com/v1/x"), QStringLiteral("sk-test"),
            QStringLiteral("whisper-1"), audio, testCase.language, 120);
        const QString boundary = boundaryOf(request);
        // The boundary has the form of an upper-case UUID without braces, in groups of 8, 4, 4, 4
        // and 12 hex digits.
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                .match(boundary)
                .hasMatch())
            << boundary.toStdString();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, QUrl(QStringLiteral("https://api.example.com/v1/x")));
        // The list comparison fixes the order of the headers too, and allows no extra ones.
        EXPECT_EQ(request.headers,
                  (QList<std::pair<QByteArray, QByteArray>>{
                      {"Authorization", "Bearer sk-test"},
                      {"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()}}));
        EXPECT_EQ(request.body,
                  expectedMultipartBody(boundary.toUtf8(), "whisper-1", testCase.sent, audio));
        // The last argument of makeMultipartRequest is a number of seconds.
        EXPECT_EQ(request.timeout, 120s);
    }
}

TEST(CloudTranscriptionSupportMultipartTests, TwoRequestsDifferOnlyInTheirBoundaries) {
    const QByteArray audio = "audio bytes";
    const auto make = [&] {
        return Support::makeMultipartRequest(QStringLiteral("http://127.0.0.1:1/t"),
                                             QStringLiteral("k"), QStringLiteral("m"), audio,
                                             QStringLiteral("fr"), 300);
    };
    ProviderHTTPRequest first = make();
    ProviderHTTPRequest second = make();
    const QString firstBoundary = boundaryOf(first);
    const QString secondBoundary = boundaryOf(second);
    EXPECT_NE(firstBoundary, secondBoundary);
    // Putting the first boundary into the second request, in body and header alike, removes the
    // one permitted difference. The comparison of the whole requests then covers everything else,
    // including the URL, method and timeout.
    second.body.replace(secondBoundary.toUtf8(), firstBoundary.toUtf8());
    // Index 1 is Content-Type, since Authorization comes first.
    second.headers[1].second.replace(secondBoundary.toUtf8(), firstBoundary.toUtf8());
    EXPECT_EQ(first, second);
}

TEST(CloudTranscriptionSupportMultipartTests, TextThatIsNoURLFailsInTheVelmoraDomain) {
    // The failure is thrown while the request is being built, so no transport is needed here. The
    // message repeats the text as it was given.
    const auto error = test::failureOf<PlatformError>([] {
        Support::makeMultipartRequest(QStringLiteral("not a url"), QStringLiteral("k"),
                                      QStringLiteral("m"), {}, std::nullopt, 60);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("Velmora"));
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->description(), QStringLiteral("Invalid transcription URL: not a url"));
}

TEST(CloudTranscriptionSupportSizeTests, FilesBelowTheLimitPassAndTheTruncatedSizeIsReported) {
    constexpr qint64 mebibyte = 1024 * 1024;
    struct Case {
        qint64 bytes;
        qint64 limit;
        std::optional<qint64> reported;
    };
    // The limit itself is already too large: with a limit of 25, a file of exactly 25 MiB fails
    // and one byte less passes. The reported size is in whole mebibytes, rounded down, so 26 MiB
    // minus one byte is reported as 25. An empty file passes.
    const Case cases[] = {
        {25 * mebibyte - 1, 25, std::nullopt},
        {25 * mebibyte, 25, 25},
        {26 * mebibyte - 1, 25, 25},
        {30 * mebibyte, 25, 30},
        {0, 1, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.bytes);
        const QByteArray data(testCase.bytes, '\0');
        const auto error = test::failureOf<TranscriptionError>(
            [&] { Support::validateFileSize(data, testCase.limit); });
        if (testCase.reported) {
            ASSERT_TRUE(error);
            // The error carries the size of the file, not the limit: 30 MiB against a limit of 25
            // must report 30.
            EXPECT_EQ(*error, TranscriptionError::audioFileTooLarge(*testCase.reported));
        } else {
            EXPECT_FALSE(error);
        }
    }
    // With rounding down, a file just over the limit can show the same number twice in the
    // message.
    EXPECT_EQ(TranscriptionError::audioFileTooLarge(25).message(),
              QStringLiteral("Audio file too large (25MB). Maximum is 25MB."));
}

// The exchange against a scripted provider on 127.0.0.1.
class CloudTranscriptionSupportRequestTest : public testing::Test {
protected:
    // The origin is a parameter because some tests aim at a raw recorder or a closed port instead
    // of the harness server.
    ProviderHTTPRequest request(const QString& origin) const {
        ProviderHTTPRequest request;
        request.method = "POST";
        request.url = QUrl(origin + QStringLiteral("/v1/audio/transcriptions"));
        request.body = "payload";
        request.timeout = 120s;
        return request;
    }

    // maxRetries counts the repeats, not the attempts: 1 allows two requests at most, 0 allows
    // one. The task uses the transport of harness_, so it has to end while the fixture is alive.
    QCoro::Task<QByteArray> perform(int maxRetries = 1, std::stop_token stop = {}) {
        return Support::performRequest(harness_.transport, request(harness_.server.origin()),
                                       QStringLiteral("OpenAI"), maxRetries, std::move(stop));
    }

    test::ProviderTestHarness harness_;
};

TEST_F(CloudTranscriptionSupportRequestTest, OnlyA200SucceedsAndServerErrorsAreRetriedOnce) {
    struct Case {
        const char* name;
        std::vector<int> statuses;
        std::optional<int> failure; // the apiError status, none for success
        int requests;
        int pauses;
    };
    // Success means exactly 200; other 2xx codes such as 201 and 204 are errors. Client errors,
    // 429 included, fail after one request, while 500 and 503 get one repeat. If the repeat fails
    // as well, its status is the one reported: 503 then 401 ends as 401.
    const Case cases[] = {
        {"200", {200}, std::nullopt, 1, 0},
        {"201", {201}, 201, 1, 0},
        {"204", {204}, 204, 1, 0},
        {"401", {401}, 401, 1, 0},
        {"429", {429}, 429, 1, 0},
        {"500 then 200", {500, 200}, std::nullopt, 2, 1},
        {"503 twice", {503, 503}, 503, 2, 1},
        {"503 then 401", {503, 401}, 401, 2, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh harness for each case starts the request count at zero and leaves no scripted
        // answers over from the case before.
        test::ProviderTestHarness harness;
        std::vector<LoopbackProviderServer::Answer> answers;
        for (const int status : testCase.statuses) {
            // The error body holds a marker word that the check on the message looks for later.
            answers.push_back(LoopbackProviderServer::json(
                status == 200 ? R"({"text":"ok"})" : R"({"error":"secret detail"})", status));
        }
        harness.server.script("POST", "/v1/audio/transcriptions", answers);
        const ContinuousClock::Instant start = harness.clock.now();
        int pauses = 0;
        const auto error = test::failureOf<TranscriptionError>([&] {
            const QByteArray body = test::runThroughPauses(
                Support::performRequest(harness.transport, request(harness.server.origin()),
                                        QStringLiteral("OpenAI"), 1, {}),
                harness.clock, &pauses);
            // This runs only if the exchange returned; an exception skips it and lands in error.
            EXPECT_EQ(body, R"({"text":"ok"})");
        });
        if (testCase.failure) {
            ASSERT_TRUE(error);
            EXPECT_EQ(*error,
                      TranscriptionError::apiError(
                          *testCase.failure,
                          QStringLiteral("OpenAI returned HTTP %1. Check credentials, quota, "
                                         "provider status, or the selected model.")
                              .arg(*testCase.failure)));
            // The provider's own words never reach the user.
            EXPECT_FALSE(error->message().contains(QStringLiteral("secret")));
        } else {
            EXPECT_FALSE(error);
        }
        EXPECT_EQ(harness.server.requestCount(), static_cast<std::size_t>(testCase.requests));
        EXPECT_EQ(pauses, testCase.pauses);
        // The clock moves for the retry pause and nothing else: "503 twice" takes exactly one
        // retryPause, because no pause follows the last attempt.
        EXPECT_EQ(harness.clock.now() - start, testCase.pauses * Support::retryPause);
    }
}

// The same 500 that would be repeated with maxRetries at 1 is final here, after a single request.
TEST_F(CloudTranscriptionSupportRequestTest, WithoutRetriesAServerErrorFailsAtOnce) {
    harness_.server.script("POST", "/v1/audio/transcriptions",
                           {LoopbackProviderServer::json("{}", 500)});
    const auto error = test::failureOf<TranscriptionError>(
        [&] { test::runThroughPauses(perform(0), harness_.clock); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 500);
    EXPECT_EQ(harness_.server.requestCount(), 1u);
}

TEST_F(CloudTranscriptionSupportRequestTest, AResetConnectionIsRetriedOnceAfterThePause) {
    dantrel::test::RawHttpRecorder server(R"({"text":"ok"})");
    // The access manager sends a request again by itself once when its
    // connection is closed unanswered: two resets reach the caller.
    server.dropNext(2);
    int pauses = 0;
    const QByteArray body =
        test::runThroughPauses(Support::performRequest(harness_.transport, request(server.origin()),
                                                       QStringLiteral("OpenAI"), 1, {}),
                               harness_.clock, &pauses);
    EXPECT_EQ(body, R"({"text":"ok"})");
    EXPECT_EQ(pauses, 1);
    // Three requests arrive: the first is dropped, the access manager's own resend is dropped, and
    // the one sent after the pause is answered. The caller sees only one failure before the retry,
    // hence one pause.
    EXPECT_EQ(server.requests().size(), 3);
}

// Nothing listens at closedOrigin, so both attempts are refused. The transport error comes out as
// a NetworkError and is not turned into an apiError, which needs an HTTP status.
TEST_F(CloudTranscriptionSupportRequestTest, TwoTransportFailuresEndWithTheSecondOne) {
    int pauses = 0;
    const auto error = test::failureOf<NetworkError>([&] {
        test::runThroughPauses(
            Support::performRequest(harness_.transport,
                                    request(LoopbackProviderServer::closedOrigin()),
                                    QStringLiteral("OpenAI"), 1, {}),
            harness_.clock, &pauses);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), NetworkError::Code::cannotConnectToHost);
    EXPECT_EQ(pauses, 1);
}

// The head arrives but the body is held behind a gate that the test never opens, so the time limit
// has to cover the whole exchange and not just the wait for the head.
TEST_F(CloudTranscriptionSupportRequestTest, AStalledAnswerTimesOutAndIsRetriedOnce) {
    LoopbackProviderServer::Answer stalled;
    stalled.chunks = {R"({"text":)", R"("late"})"};
    stalled.contentType = LoopbackProviderServer::uncompressedType;
    stalled.bodyGates = {{0, "never"}};
    harness_.server.script("POST", "/v1/audio/transcriptions", {stalled});
    test::RunningTask<QByteArray> running(perform());
    // Both conditions are needed: the request count tells the second attempt from the first, and
    // the head shows that the exchange has got as far as the stalled body.
    const auto headArrived = [&](std::size_t requests) {
        return running.waitUntil([&] {
            return harness_.server.requestCount() == requests &&
                   dantrel::test::aRunningReplyHasHead(harness_.network);
        });
    };

    ASSERT_TRUE(headArrived(1));
    // The clock fires what falls due while it moves: nothing has yet.
    harness_.clock.advance(120s - 1ms);
    // One millisecond before the 120-second limit the request must still be running, with no retry
    // pause begun.
    EXPECT_FALSE(test::pauseTaken(harness_.clock, Support::retryPause));
    EXPECT_FALSE(running.finished());
    harness_.clock.advance(1ms);
    // The pause has to be in place before the clock moves on, since an advance made earlier would
    // not count towards it.
    ASSERT_TRUE(
        running.waitUntil([&] { return test::pauseTaken(harness_.clock, Support::retryPause); }));
    harness_.clock.advance(Support::retryPause);

    ASSERT_TRUE(headArrived(2));
    // The second attempt has a full 120 seconds of its own. In all the clock passes 240 seconds
    // plus one retryPause.
    harness_.clock.advance(120s);
    ASSERT_TRUE(running.waitForEnd());
    // take hands over the outcome of the finished task, here by throwing the second timeout.
    const auto error = test::failureOf<NetworkError>([&] { running.take(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), NetworkError::Code::timedOut);
}

// The server holds back even the head. Cancellation ends as a CancellationError and must not be
// taken for a transport failure, which would be retried.
TEST_F(CloudTranscriptionSupportRequestTest, ACancelledRequestEndsAtOnceWithoutARetry) {
    LoopbackProviderServer::Answer stalled;
    stalled.headGate = "never";
    harness_.server.script("POST", "/v1/audio/transcriptions", {stalled});
    std::stop_source stop;
    test::RunningTask<QByteArray> running(perform(1, stop.get_token()));
    // The stop is requested only after the server has the request, so it meets an exchange in
    // flight and not one still to be sent.
    ASSERT_TRUE(running.waitUntil([&] { return harness_.server.requestCount() == 1; }));

    stop.request_stop();
    ASSERT_TRUE(running.waitForEnd());
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    // No alarm may remain on the clock, neither for the request's time limit nor for a retry
    // pause.
    EXPECT_EQ(harness_.clock.pendingAlarmCount(), 0u);
    EXPECT_EQ(harness_.server.requestCount(), 1u);
}

TEST_F(CloudTranscriptionSupportRequestTest, ACancelDuringThePauseSendsNothingMore) {
    harness_.server.script("POST", "/v1/audio/transcriptions",
                           {LoopbackProviderServer::json("{}", 503)});
    std::stop_source stop;
    test::RunningTask<QByteArray> running(perform(1, stop.get_token()));
    // The 503 has been handled by now and the task is waiting to retry, which is the state this
    // test cancels.
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseIsDue(harness_.clock); }));

    stop.request_stop();
    ASSERT_TRUE(running.waitForEnd());
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    // Advancing past the moment the retry was due shows that the cancelled pause does not wake up
    // and send a second request.
    harness_.clock.advance(Support::retryPause);
    EXPECT_EQ(harness_.server.requestCount(), 1u);
}

} // namespace
} // namespace velmora
