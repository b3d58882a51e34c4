/*
 * Runs DantrelAPIClient against local HTTP servers and checks both directions: the request it puts
 * on the wire, and the TokenResponse or DantrelAPIError it makes of the reply. The fixture's
 * server is given a reply for a path first, then exchange posts to that path and waits, and the
 * recorded requests are read last. The one GET test builds its own transport around a raw
 * recorder, since it looks at the header bytes themselves.
 */
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Account/Service/DantrelAPIClient.h"
#include "VelmoraCore/Account/TokenResponse.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace dantrelAPIClientTests {

using test::LoopbackProviderServer;
using test::TaskProbe;

// Expected for a 429 whose body can't be decoded, carries another code than rate_limited, or has
// no message of its own.
const QString fixedText = QStringLiteral(
    "Dantrel Cloud is temporarily handling too many requests. Wait a moment and try again.");

// The coroutine reads the token through the closure, not from its own frame, so the returned
// provider has to outlive each task it starts.
DantrelAPIClient::TokenProvider answering(std::optional<QString> token) {
    return [token]() -> QCoro::Task<std::optional<QString>> {
        co_return token;
    };
}

// Googletest builds a new fixture for each test, so request indexes such as at(0) count from the
// start of that test.
class DantrelAPIClientTest : public testing::Test {
protected:
    test::ProviderTestHarness harness_;

    // Without a token the provider yields nullopt, which stands for a signed-out client; an empty
    // origin selects the harness's own server.
    DantrelAPIClient client(std::optional<QString> token = std::nullopt,
                            const QString& origin = {}) {
        return DantrelAPIClient(QUrl(origin.isEmpty() ? harness_.server.origin() : origin),
                                answering(std::move(token)), harness_.transport);
    }

    // The exchange's token reply, or the error it failed with.
    std::variant<TokenResponse, DantrelAPIError> exchange(const DantrelAPIClient& api) {
        const QJsonObject body{{"identity_token", "idt"}, {"nonce", "n1"}};
        TaskProbe<TokenResponse> probe(api.post<TokenResponse>("v1/auth/apple/native", body));
        // EXPECT and not ASSERT, because ASSERT returns void and can't be used in a function with
        // a result.
        EXPECT_TRUE(probe.waitForEnd());
        try {
            return probe.value();
        } catch (const DantrelAPIError& error) {
            // Only DantrelAPIError becomes a result; an exception of another type leaves exchange
            // and fails the test.
            return error;
        }
    }
};

TEST_F(DantrelAPIClientTest, PostSendsJsonAndDecodesTheReply) {
    harness_.server.script(
        "POST", "/v1/auth/apple/native",
        {LoopbackProviderServer::json(
            R"({"access_token":"A1","refresh_token":"R1","expires_in":3600})", 201)});
    // The temporary client lasts until the end of this statement, and exchange waits for the task
    // inside it.
    const auto result = exchange(client());
    EXPECT_EQ(std::get<TokenResponse>(result),
              (TokenResponse{.accessToken = "A1", .refreshToken = "R1", .expiresIn = 3600}));
    const auto request = harness_.server.requests().at(0);
    // An exact text match works because QJsonObject keeps its keys sorted: identity_token comes
    // before nonce whatever the insertion order.
    EXPECT_EQ(request.body, R"({"identity_token":"idt","nonce":"n1"})");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);

    // The reply is dropped here; only the header of the second recorded request matters.
    exchange(client(QStringLiteral("T1")));
    EXPECT_EQ(harness_.server.requests().at(1).header("Authorization"), "Bearer T1");
}

// On a 429 the server's message is kept only when the payload decodes, its code is rate_limited
// and a message is there. A limit_minutes of "5" is a string, so the whole payload is refused and
// "Slow down" gives way to the fixed text. Other failing statuses keep the message whatever the
// code, as 503 with the number 5 as error still yields "Busy".
TEST_F(DantrelAPIClientTest, FailedStatusesMapToTheirErrors) {
    const struct {
        const char* name;
        int status;
        std::string body;
        DantrelAPIError expected;
    } cases[] = {
        {"429 rate_limited", 429, R"({"error":"rate_limited","message":"Slow down"})",
         DantrelAPIError::rateLimited("Slow down")},
        {"429 nested", 429,
         R"({"error":{"code":"rate_limited","message":"Slow down"},"message":"Other"})",
         DantrelAPIError::rateLimited("Slow down")},
        {"429 rate_limited without message", 429, R"({"error":"rate_limited"})",
         DantrelAPIError::rateLimited(fixedText)},
        {"429 other code", 429, R"({"error":"quota","message":"Slow down"})",
         DantrelAPIError::rateLimited(fixedText)},
        {"429 empty", 429, "", DantrelAPIError::rateLimited(fixedText)},
        {"429 bad limit", 429,
         R"({"error":"rate_limited","message":"Slow down","limit_minutes":"5"})",
         DantrelAPIError::rateLimited(fixedText)},
        {"401 message", 401, R"({"message":"Session expired"})",
         DantrelAPIError::unauthorized("Session expired")},
        {"401 html", 401, "<html>no</html>", DantrelAPIError::unauthorized(std::nullopt)},
        {"500", 500, R"({"error":"internal","message":"Oops"})",
         DantrelAPIError::server(500, "Oops")},
        {"numeric error", 503, R"({"error":5,"message":"Busy"})",
         DantrelAPIError::server(503, "Busy")},
        {"200 without access token", 200, R"({"refresh_token":"R1","expires_in":1})",
         DantrelAPIError::decoding("")},
    };
    for (const auto& testCase : cases) {
        harness_.server.script("POST", "/v1/auth/apple/native",
                               {LoopbackProviderServer::json(testCase.body, testCase.status)});
        const auto result = exchange(client());
        // Stops the whole table on a success reply, since std::get below would throw on the wrong
        // alternative.
        ASSERT_TRUE(std::holds_alternative<DantrelAPIError>(result)) << testCase.name;
        const DantrelAPIError& error = std::get<DantrelAPIError>(result);
        // The text of a decoding error is left open, so only its case is compared and the empty
        // string in the table is not.
        if (testCase.expected.errorCase() == DantrelAPIError::Case::decoding) {
            EXPECT_EQ(error.errorCase(), DantrelAPIError::Case::decoding) << testCase.name;
        } else {
            EXPECT_EQ(error, testCase.expected) << testCase.name << ": " << error.what();
        }
    }
}

TEST_F(DantrelAPIClientTest, UnreachableServiceIsATransportError) {
    // The explicit origin replaces the harness's server, so no HTTP status exists and the error
    // comes from the connection itself.
    const auto result = exchange(client(std::nullopt, LoopbackProviderServer::closedOrigin()));
    EXPECT_EQ(std::get<DantrelAPIError>(result),
              DantrelAPIError::transport("Could not connect to the server."));
}

TEST(DantrelAPIClientRequestTests, GetSendsNeitherBodyNorType) {
    dantrel::test::RawHttpRecorder recorder(
        R"({"access_token":"A1","refresh_token":"R1","expires_in":60})");
    // Destroyed in reverse order: the client goes before the transport, and the transport before
    // the manager and clock it was built from.
    QNetworkAccessManager network;
    dantrel::test::ManualClock clock;
    ProviderHTTPTransport transport(network, clock);
    const DantrelAPIClient api(QUrl(recorder.origin()), answering(std::nullopt), transport);

    TaskProbe<TokenResponse> probe(api.get<TokenResponse>("v1/auth/session"));
    ASSERT_TRUE(probe.waitForEnd());
    EXPECT_EQ(probe.value().accessToken, "A1");
    const QByteArray head = recorder.requests().at(0).head;
    EXPECT_TRUE(head.startsWith("GET /v1/auth/session HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nAccept: application/json\r\n"));
    // Header names are case-insensitive in HTTP, so the head is lowered before the search.
    EXPECT_FALSE(head.toLower().contains("content-type"));
    EXPECT_FALSE(head.toLower().contains("authorization"));
}

} // namespace dantrelAPIClientTests
} // namespace
} // namespace velmora
