/*
 * Checks that AnalyticsCaptureClient stays off the network without a project key and posts events
 * as JSON when it has one. The posting tests aim the client at a local recorder, run the event
 * loop until a request arrives and then parse its body.
 */
#include "Support/EventLoopWait.h"
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsCaptureClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Counts the requests made through it.
class CountingNetworkAccessManager final : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    // Requests of every kind pass through this virtual method, so counting here catches them
    // whatever call started them. The request itself still goes ahead.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* data) override {
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

TEST(AnalyticsCaptureClientTests, WithoutAProjectKeyNothingTouchesTheNetwork) {
    CountingNetworkAccessManager network;
    int distinctIdReads = 0;
    // The manager is declared before the client that holds a pointer to it, so it is destroyed
    // after the client.
    AnalyticsCaptureClient client(
        QString(), QUrl("http://127.0.0.1:9"),
        [&] {
            ++distinctIdReads;
            return QStringLiteral("id");
        },
        &network);
    EXPECT_FALSE(client.isConfigured());
    client.capture(QStringLiteral("recording.started"), {{"backend", "Whisper"}});
    EXPECT_EQ(network.requests, 0);
    // The identifier must not even be read when nothing will be sent.
    EXPECT_EQ(distinctIdReads, 0);
}

TEST(AnalyticsCaptureClientTests, WithAKeyEachEventIsPostedAsJson) {
    const dantrel::test::RawHttpRecorder server;
    AnalyticsCaptureClient client(QStringLiteral("phc_test"), QUrl(server.origin()),
                                  [] { return QStringLiteral("ANON-1"); });
    client.capture(QStringLiteral("recording.completed"),
                   {{"backend", "Whisper"}, {"duration_bucket", "30-60s"}});
    // The post is asynchronous, so the loop has to run first. The check is fatal because front()
    // on an empty list is undefined.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !server.requests().empty(); }));

    const QJsonObject body = QJsonDocument::fromJson(server.requests().front().body).object();
    EXPECT_EQ(body.value("api_key"), "phc_test");
    EXPECT_EQ(body.value("event"), "recording.completed");
    EXPECT_EQ(body.value("distinct_id"), "ANON-1");
    EXPECT_EQ(body.value("properties"),
              QJsonObject({{"backend", "Whisper"}, {"duration_bucket", "30-60s"}}));
    EXPECT_TRUE(body.value("timestamp").toString().endsWith(u'Z'));
}

TEST(AnalyticsCaptureClientTests, EventsFromOtherThreadsArePostedFromTheClientsThread) {
    const dantrel::test::RawHttpRecorder server;
    AnalyticsCaptureClient client(QStringLiteral("phc_test"), QUrl(server.origin()), {});
    std::thread worker([&] { client.capture(QStringLiteral("auth.signed_in"), {}); });
    // The join comes before the event loop runs, so capture() must return without waiting for the
    // client's thread; otherwise both threads would wait forever.
    worker.join();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().front().body).object().value("event"),
              "auth.signed_in");
}

} // namespace
} // namespace velmora
