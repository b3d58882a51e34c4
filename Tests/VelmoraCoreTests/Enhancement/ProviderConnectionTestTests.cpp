/*
 * Runs the provider connection check against loopback HTTP servers and pins the request it sends,
 * the text of each outcome and how latency and timeout follow a manual clock. A test calls
 * start(), turns the event loop with finishes() until outcome_ is filled, then compares the
 * result. A test with several runs must reset outcome_ between them, since a value left over makes
 * finishes() return at once.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RawHttpRecorder.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/ProviderConnectionTest.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Result = ProviderConnectionTest::Result;
using test::LoopbackProviderServer;

// End of the expected texts for an HTTP status failure. Failures of the URL or the transport are
// expected without it.
const QString failureTail =
    QStringLiteral(". Check credentials, quota, provider status, or the selected model.");

class ProviderConnectionTestTest : public testing::Test {
protected:
    // Puts the provider endpoints on one origin. The local server's base comes from the settings
    // store when one is stored there, so tests of it write ollamaBaseURL as well.
    ProviderConnectionTest testAt(const QString& origin) {
        return ProviderConnectionTest(harness_.transport, ProviderEndpoints::allAt(origin),
                                      harness_.defaults);
    }

    // Starts a test and returns at once; the result lands in outcome_.
    void start(const ProviderConnectionTest& test, AIProvider provider, const QString& key) {
        // Replaces the task of the run before, so that run should have finished: both would write
        // to outcome_.
        running_.emplace(record(test, provider, key));
    }

    // Gives up after 20 s and returns false, so a hang fails the assertion around the call instead
    // of blocking the suite.
    bool finishes() {
        return dantrel::test::runEventLoopUntil([&] { return outcome_.has_value(); }, 20s);
    }

    // Declared before running_, so the server, the transport and the store are still alive when
    // the task is destroyed: members go in reverse order.
    test::ProviderTestHarness harness_;
    // Empty while a run is under way, filled by record().
    std::optional<Result> outcome_;

private:
    // The parameters are taken by value because the coroutine goes on after start() has returned.
    // References to the caller's temporaries, such as the result of testAt(), would dangle by
    // then, and run() works on this copy of test until the await is over.
    QCoro::Task<> record(ProviderConnectionTest test, AIProvider provider, QString key) {
        QCoro::Task<Result> running = test.run(provider, key);
        outcome_ = co_await std::move(running);
    }

    std::optional<QCoro::Task<>> running_;
};

// One request as it went out: its head and body.
struct SentRequest {
    QByteArray head;
    QJsonObject body;
    QByteArray rawBody;
};

// Sends one check per row to a recorder of its own and compares what arrived: the request line,
// headers that must be there, headers that must not, and the JSON body as an object, so the order
// of its keys does not count.
TEST_F(ProviderConnectionTestTest, EachFormSendsItsExactRequest) {
    struct Case {
        const char* name;
        AIProvider provider;
        QString key;
        // Stored "ollamaBaseURL" ahead of the origin, when set.
        std::optional<QString> ollamaSuffix;
        QByteArray requestLine;
        QList<QByteArray> headerLines;
        QList<QByteArray> absentHeaders;
        QJsonObject body;
    };
    const QJsonArray message{QJsonObject{{"role", "user"}, {"content", "Reply with exactly: OK"}}};
    const Case cases[] = {
        {"OpenAI-compatible without a key sends no Authorization",
         AIProvider::openAI,
         QString(),
         std::nullopt,
         "POST /v1/chat/completions HTTP/1.1",
         {"Content-Type: application/json"},
         {"authorization:", "x-api-key:"},
         {{"model", "gpt-4o-mini"}, {"messages", message}, {"max_tokens", 4}, {"temperature", 0}}},
        {"OpenAI-compatible with a key",
         AIProvider::groq,
         QStringLiteral("gsk-123"),
         std::nullopt,
         "POST /openai/v1/chat/completions HTTP/1.1",
         {"Content-Type: application/json", "Authorization: Bearer gsk-123"},
         {"x-api-key:"},
         {{"model", "llama-3.3-70b-versatile"},
          {"messages", message},
          {"max_tokens", 4},
          {"temperature", 0}}},
        {"Gemini goes through its OpenAI-compatible path",
         AIProvider::gemini,
         QStringLiteral("g-1"),
         std::nullopt,
         "POST /v1beta/openai/chat/completions HTTP/1.1",
         {"Authorization: Bearer g-1"},
         {},
         {{"model", "gemini-2.0-flash"},
          {"messages", message},
          {"max_tokens", 4},
          {"temperature", 0}}},
        // The URL keeps the doubled slash (checked below); Qt's HTTP layer
        // sends the path with empty segments collapsed.
        {"the local server at a base ending in a slash",
         AIProvider::ollama,
         QString(),
         QStringLiteral("/"),
         "POST /v1/chat/completions HTTP/1.1",
         {"Content-Type: application/json"},
         {"authorization:"},
         {{"model", "llama3.2"}, {"messages", message}, {"max_tokens", 4}, {"temperature", 0}}},
        {"Anthropic sends an empty x-api-key",
         AIProvider::anthropic,
         QString(),
         std::nullopt,
         "POST /v1/messages HTTP/1.1",
         {"Content-Type: application/json", "x-api-key: ", "anthropic-version: 2023-06-01"},
         {"authorization:"},
         {{"model", "claude-haiku-4-5-20251001"}, {"max_tokens", 4}, {"messages", message}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // An error document in a 200 answer is still a success: the body is
        // never read.
        const dantrel::test::RawHttpRecorder recorder(R"({"error":{"message":"bad key"}})");
        // The recorder's origin is known only once it exists, so the stored base is put together
        // here. The value stays in the shared settings for later rows, which use another provider.
        if (testCase.ollamaSuffix) {
            harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                         recorder.origin() + *testCase.ollamaSuffix);
        }
        start(testAt(recorder.origin()), testCase.provider, testCase.key);
        ASSERT_TRUE(finishes());
        EXPECT_TRUE(outcome_->succeeded()) << outcome_->text().toStdString();
        // The latency is left out of the match; LatencyIsTheTimeFromStartToAnswer pins it.
        EXPECT_TRUE(outcome_->text().startsWith(QStringLiteral("Connected (")));
        // Without this the next row would take this result for its own and look for a request that
        // has not gone out yet.
        outcome_.reset();

        // One check is one request, with no retry and no call ahead of it.
        ASSERT_EQ(recorder.requests().size(), 1);
        const auto& sent = recorder.requests().front();
        // Splitting at the line feed leaves a carriage return at the end of the line, which
        // trimmed() removes.
        const QList<QByteArray> lines = sent.head.split('\n');
        EXPECT_EQ(lines.front().trimmed(), testCase.requestLine);
        // The line breaks on both sides make the match cover a whole line, so "x-api-key: " is
        // found only when the header's value is empty.
        for (const QByteArray& header : testCase.headerLines) {
            EXPECT_TRUE(sent.head.contains("\r\n" + header + "\r\n")) << header.toStdString();
        }
        // These are lower-case beginnings of lines, compared with the lower-cased head, so the
        // header is caught in any casing and with any value.
        for (const QByteArray& header : testCase.absentHeaders) {
            EXPECT_FALSE(sent.head.toLower().contains("\r\n" + header)) << header.toStdString();
        }
        EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), testCase.body);
        // Parsed JSON does not show whether a zero was written as 0 or 0.0, so the raw bytes are
        // searched too. The Anthropic row has no temperature and skips this.
        if (testCase.body.contains(QStringLiteral("temperature"))) {
            // An integer, as written: no "0.0".
            EXPECT_TRUE(sent.body.contains("\"temperature\":0}") ||
                        sent.body.contains("\"temperature\":0,"))
                << sent.body.toStdString();
        }
    }
}

TEST_F(ProviderConnectionTestTest, TheBaseAndThePathAreJoinedAsText) {
    const ProviderConnectionTest test = testAt(QStringLiteral("http://127.0.0.1:9"));
    const std::optional<ProviderHTTPRequest> request =
        test.request(AIProvider::openAI, QStringLiteral("http://127.0.0.1:9/v1/"), QString(),
                     QStringLiteral("gpt-4o-mini"));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url.toString(), "http://127.0.0.1:9/v1//chat/completions");
    EXPECT_EQ(request->timeout, std::chrono::seconds(10));
}

// 201 and 204 must fail as well, although HTTP counts them among the successes.
TEST_F(ProviderConnectionTestTest, OnlyStatus200Succeeds) {
    struct Case {
        int status;
        QString text;
    };
    const Case cases[] = {
        {401, QStringLiteral("AI enhancement failed: OpenAI returned HTTP 401") + failureTail},
        {201, QStringLiteral("AI enhancement failed: OpenAI returned HTTP 201") + failureTail},
        {204, QStringLiteral("AI enhancement failed: OpenAI returned HTTP 204") + failureTail},
        {500, QStringLiteral("AI enhancement failed: OpenAI returned HTTP 500") + failureTail},
    };
    // Used as the key and repeated in the scripted answer, so a log line that quoted either of
    // them would show it.
    const QString secret = QStringLiteral("sk-SECRET-4711");
    // Set up before the first run so that the lines of all rows are captured.
    const dantrel::test::LogCapture log{QString()};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.status);
        harness_.server.script("POST", "/v1/chat/completions",
                               {LoopbackProviderServer::json(
                                   R"({"error":"invalid key sk-SECRET-4711"})", testCase.status)});
        start(testAt(harness_.server.origin()), AIProvider::openAI, secret);
        ASSERT_TRUE(finishes());
        // Comparing the whole Result also shows that a failure carries no latency. The expected
        // text holds the status but nothing from the answer's body.
        EXPECT_EQ(*outcome_, (Result{std::nullopt, testCase.text}));
        outcome_.reset();
    }
    // Proves that the key really was sent; otherwise its absence from the log would mean little.
    EXPECT_EQ(harness_.server.requests().back().header("Authorization"), "Bearer sk-SECRET-4711");
    // Neither the key nor the provider's words reach a log line.
    for (const auto& [type, message] : log.messages()) {
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("invalid key"))) << message.toStdString();
    }
}

TEST_F(ProviderConnectionTestTest, LatencyIsTheTimeFromStartToAnswer) {
    LoopbackProviderServer::Answer held = LoopbackProviderServer::json("{}");
    // Holds back the answer until the test opens the gate, so the clock can be moved while the
    // request is in flight.
    held.headGate = "answer";
    harness_.server.script("POST", "/v1/messages", {held});
    start(testAt(harness_.server.origin()), AIProvider::anthropic, QStringLiteral("sk-ant"));
    // Waits until the request has reached the server, so the 412 ms fall between start and answer.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return harness_.server.requestCount() == 1; }, 20s));
    harness_.clock.advance(412ms);
    harness_.server.openGate("answer");
    ASSERT_TRUE(finishes());
    // A success is a latency with an empty failure text. The clock moved once, by 412 ms, so the
    // figure is exact and does not depend on the speed of the machine.
    EXPECT_EQ(*outcome_, (Result{412, QString()}));
    EXPECT_EQ(outcome_->text(), QStringLiteral("Connected (412ms)"));
    EXPECT_EQ(harness_.server.requests().front().header("x-api-key"), "sk-ant");
}

TEST_F(ProviderConnectionTestTest, AServerThatNeverAnswersTimesOutAfterTenSeconds) {
    LoopbackProviderServer::Answer stalled = LoopbackProviderServer::json("{}");
    // No one opens this gate, so only the timeout can end the run.
    stalled.headGate = "never";
    harness_.server.script("POST", "/v1/chat/completions", {stalled});
    start(testAt(harness_.server.origin()), AIProvider::deepSeek, QStringLiteral("ds-1"));
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return harness_.server.requestCount() == 1; }, 20s));

    // At 9.9 s the limit of 10 s is not yet reached. The loop then turns for 50 ms on a condition
    // that never holds, which gives a timeout that fires too early the chance to show. The last
    // 100 ms bring the clock to exactly 10 s.
    harness_.clock.advance(9900ms);
    dantrel::test::runEventLoopUntil([] { return false; }, 50ms);
    EXPECT_FALSE(outcome_.has_value());
    harness_.clock.advance(100ms);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(*outcome_,
              (Result{std::nullopt, NetworkError::describe(NetworkError::Code::timedOut)}));
}

TEST_F(ProviderConnectionTestTest, AnEndpointThatFormsNoURLSendsNothing) {
    // Endpoints that are not broken below point here, so a request sent to one of them would be
    // counted at the end.
    const dantrel::test::RawHttpRecorder recorder;
    // The space in the host is what keeps this text from forming a URL.
    harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                 QStringLiteral("http://local host:11434"));
    ProviderEndpoints broken = ProviderEndpoints::allAt(recorder.origin());
    broken.anthropic = QStringLiteral("https://api anthropic.com");
    const ProviderConnectionTest test(harness_.transport, broken, harness_.defaults);

    start(test, AIProvider::ollama, QString());
    ASSERT_TRUE(finishes());
    // The message quotes the base after "/v1" was added to the stored text, so a user sees the
    // address that was really tried.
    EXPECT_EQ(
        outcome_->failureMessage,
        QStringLiteral("AI enhancement failed: Invalid base URL: http://local host:11434/v1"));
    outcome_.reset();

    start(test, AIProvider::anthropic, QStringLiteral("sk-ant"));
    ASSERT_TRUE(finishes());
    EXPECT_EQ(outcome_->failureMessage,
              QStringLiteral("AI enhancement failed: Invalid Anthropic API URL"));
    outcome_.reset();

    // testAPICall itself throws the enhancement error.
    try {
        // Here the error arrives as an exception, whereas run() hands back a Result with the text.
        dantrel::test::runTask(test.testAPICall(AIProvider::mistral, QStringLiteral("no url"),
                                                QString(), QStringLiteral("m")));
        ADD_FAILURE() << "no failure";
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error, AIEnhancementError::apiError(QStringLiteral("Invalid base URL: no url")));
    }
    EXPECT_TRUE(recorder.requests().isEmpty());
}

TEST_F(ProviderConnectionTestTest, TransportFailuresKeepTheirOwnText) {
    // Nothing listens at this origin, so the connection fails before any HTTP status exists. The
    // expected text is the network error's description alone, without failureTail.
    start(testAt(LoopbackProviderServer::closedOrigin()), AIProvider::cerebras,
          QStringLiteral("c-1"));
    ASSERT_TRUE(finishes());
    EXPECT_EQ(*outcome_, (Result{std::nullopt,
                                 NetworkError::describe(NetworkError::Code::cannotConnectToHost)}));
}

} // namespace
} // namespace velmora
