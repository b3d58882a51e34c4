/*
 * Runs the HTTP transport against a scripted server on the loopback address. A test scripts
 * answers by method and path, builds a request for the server's origin, and then either reads the
 * answer line by line through a stream or takes it whole with send. Timeouts are reached by
 * advancing the harness clock and held-back body pieces are let go by named gates, so no test sits
 * through a real thirty seconds.
 */
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

class ProviderHTTPTransportTest : public testing::Test {
protected:
    // The 30 s timeout is the figure that the clock steps in the stall tests are measured against;
    // changing it means changing those steps.
    ProviderHTTPRequest request(const std::string& path) const {
        ProviderHTTPRequest request;
        request.url = QUrl(harness_.server.origin() + QString::fromStdString(path));
        request.timeout = 30s;
        return request;
    }

    std::unique_ptr<ProviderHTTPStream> open(ProviderHTTPRequest request) {
        return dantrel::test::runTask(harness_.transport.open(std::move(request)));
    }

    std::optional<QByteArray> nextLine(ProviderHTTPStream& stream) {
        return dantrel::test::runTask(stream.nextLine());
    }

    // The code of the NetworkError that task fails with.
    template <typename T>
    std::optional<NetworkError::Code> failureCode(QCoro::Task<T> task) {
        // Only a NetworkError is turned into a code. Success gives nullopt, which equals no
        // expected code, and an exception of another type leaves the function and fails the test.
        try {
            dantrel::test::runTask(std::move(task));
        } catch (const NetworkError& error) {
            return error.errorCode();
        }
        return std::nullopt;
    }

    test::ProviderTestHarness harness_;
};

TEST_F(ProviderHTTPTransportTest, EachPieceOfProgressRestartsTheWait) {
    LoopbackProviderServer::Answer slow;
    // The gates hold back the pieces at index 1 and 2, so each waits for the test. The pieces also
    // cover the line endings: a plain newline, a carriage return with newline, and a last line
    // with no ending, all returned without their terminators.
    slow.chunks = {"one\n", "two\r\n", "three"};
    slow.contentType = LoopbackProviderServer::uncompressedType;
    slow.bodyGates = {{1, "second"}, {2, "third"}};
    harness_.server.script("GET", "/slow", {slow});
    const std::unique_ptr<ProviderHTTPStream> stream = open(request("/slow"));
    EXPECT_EQ(stream->statusCode(), 200);
    EXPECT_EQ(nextLine(*stream), "one");

    // Each step stays below the 30 s timeout while the two together exceed it, so a limit on the
    // whole request would fail this test and a limit on idle time does not.
    harness_.clock.advance(20s);
    harness_.server.openGate("second");
    EXPECT_EQ(nextLine(*stream), "two");
    // Forty seconds since the request, twenty since the last progress.
    harness_.clock.advance(20s);
    harness_.server.openGate("third");
    EXPECT_EQ(nextLine(*stream), "three");
    EXPECT_EQ(nextLine(*stream), std::nullopt);
}

TEST_F(ProviderHTTPTransportTest, ABodyThatStallsFailsAsTimedOut) {
    LoopbackProviderServer::Answer stalled;
    stalled.chunks = {"one\n", "two\n"};
    stalled.contentType = LoopbackProviderServer::uncompressedType;
    stalled.bodyGates = {{1, "never"}};
    harness_.server.script("GET", "/stalled", {stalled});
    const std::unique_ptr<ProviderHTTPStream> stream = open(request("/stalled"));
    EXPECT_EQ(nextLine(*stream), "one");
    // The gate is never opened, and the clock moves by exactly the timeout: reaching 30 s is
    // enough, it need not be passed.
    harness_.clock.advance(30s);
    EXPECT_EQ(failureCode(stream->nextLine()), NetworkError::Code::timedOut);
}

TEST_F(ProviderHTTPTransportTest, AnswersBeyondTheSizeLimitFail) {
    harness_.server.script("GET", "/ten", {LoopbackProviderServer::json("0123456789")});
    // The second line is 11 bytes long, one more than the limit of 10 set below. The short line
    // before it must still be handed out, and the failure comes with the next read.
    harness_.server.script("GET", "/lines", {LoopbackProviderServer::json("short\n0123456789X")});
    ProviderHTTPRequest limited = request("/ten");
    limited.maximumResponseBytes = 10;
    EXPECT_EQ(dantrel::test::runTask(harness_.transport.send(limited)).body, "0123456789");

    // The same ten-byte body passed with a limit of 10, so the limit itself is allowed and the
    // first byte above it fails.
    limited.maximumResponseBytes = 9;
    EXPECT_EQ(failureCode(harness_.transport.send(limited)),
              NetworkError::Code::dataLengthExceedsMaximum);

    ProviderHTTPRequest lines = request("/lines");
    lines.maximumResponseBytes = 10;
    const std::unique_ptr<ProviderHTTPStream> stream = open(lines);
    EXPECT_EQ(nextLine(*stream), "short");
    EXPECT_EQ(failureCode(stream->nextLine()), NetworkError::Code::dataLengthExceedsMaximum);
}

TEST_F(ProviderHTTPTransportTest, AnErrorStatusIsAnAnswer) {
    harness_.server.script("GET", "/missing", {LoopbackProviderServer::json("gone", 404)});
    const ProviderHTTPResponse response =
        dantrel::test::runTask(harness_.transport.send(request("/missing")));
    EXPECT_EQ(response, (ProviderHTTPResponse{404, "gone"}));
}

TEST_F(ProviderHTTPTransportTest, RedirectsAreFollowedOnlyWithinTheOrigin) {
    const LoopbackProviderServer elsewhere;
    LoopbackProviderServer::Answer toElsewhere;
    toElsewhere.status = 302;
    toElsewhere.redirectTo = elsewhere.origin().toStdString() + "/collect";
    // The copy keeps status 302, so the two answers differ only in their target and the origin
    // alone decides the outcome.
    LoopbackProviderServer::Answer toHere = toElsewhere;
    toHere.redirectTo = harness_.server.origin().toStdString() + "/here";
    harness_.server.script("GET", "/away", {toElsewhere});
    harness_.server.script("GET", "/moved", {toHere});
    harness_.server.script("GET", "/here", {LoopbackProviderServer::json("arrived")});

    ProviderHTTPRequest withKey = request("/moved");
    // The request carries a key because that is what would leak: following the redirect to the
    // other server could take the header along. The request count of zero shows that the other
    // server was not even contacted.
    withKey.headers = {{"Authorization", "Bearer sk-secret"}};
    EXPECT_EQ(dantrel::test::runTask(harness_.transport.send(withKey)).body, "arrived");

    withKey.url = request("/away").url;
    EXPECT_EQ(failureCode(harness_.transport.send(withKey)),
              NetworkError::Code::httpTooManyRedirects);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(ProviderHTTPTransportTest, OnlyHttpIsSpoken) {
    // The last entry has neither scheme nor host, as a path joined to an empty origin would.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "/api/tags"}) {
        ProviderHTTPRequest local;
        local.url = QUrl(QString::fromLatin1(url));
        EXPECT_EQ(failureCode(harness_.transport.send(local)), NetworkError::Code::unsupportedURL)
            << url;
    }
    EXPECT_EQ(ProviderHTTPTransport::urlFromText(QStringLiteral("http://a b")), std::nullopt);
    EXPECT_EQ(ProviderHTTPTransport::urlFromText(QString()), std::nullopt);
}

TEST_F(ProviderHTTPTransportTest, ABodyFileGoesOutByteForByteAndAMissingOneSendsNothing) {
    harness_.server.script("POST", "/upload", {LoopbackProviderServer::json("{}", 201)});
    QByteArray bytes;
    // The pattern repeats every 251 bytes, which divides no power of two, so blocks that are
    // swapped or sent twice do not match by chance. The size is 3'145'735 bytes, 7 past a round 3
    // MiB, which leaves an uneven last piece.
    for (int index = 0; index < 3 * 1024 * 1024 + 7; ++index) {
        bytes.append(static_cast<char>(index * 31 % 251));
    }
    const QString bodyPath = harness_.folder.filePath(QStringLiteral("body"));
    {
        // The inner scope closes the file, and so flushes it, before the transport reads it.
        QFile file(bodyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ProviderHTTPRequest upload = request("/upload");
    upload.method = "POST";
    upload.body = "ignored when a file is given";
    upload.bodyFile = bodyPath.toStdString();
    EXPECT_EQ(dantrel::test::runTask(harness_.transport.send(upload)).statusCode, 201);
    ASSERT_EQ(harness_.server.requestCount(), 1u);
    const auto received = harness_.server.requests().front();
    EXPECT_EQ(received.body.size(), static_cast<std::size_t>(bytes.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both bodies of three
    // megabytes.
    EXPECT_TRUE(received.body == bytes.toStdString());
    EXPECT_EQ(received.header("Content-Length"), std::to_string(bytes.size()));

    upload.bodyFile = harness_.folder.filePath(QStringLiteral("missing")).toStdString();
    try {
        dantrel::test::runTask(harness_.transport.send(upload));
        ADD_FAILURE() << "a missing body file was sent";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("QFile"));
        EXPECT_FALSE(error.description().isEmpty());
    }
    // Still the one request from the first upload: the missing file is noticed before anything
    // reaches the server. The replies are then awaited, since their release may take further turns
    // of the event loop.
    EXPECT_EQ(harness_.server.requestCount(), 1u);
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return harness_.allRepliesReleased(); }));
}

} // namespace
} // namespace velmora
