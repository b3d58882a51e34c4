/*
 * Runs the analytics client against a counting network manager and a small local HTTP server. The
 * counting manager shows that a client without a key makes no request. The server collects posted
 * bodies, which the other tests parse as JSON after running the event loop until one has arrived.
 * Client and server share the main thread, so nothing is received while that loop stands still.
 */
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Services/AnalyticsCaptureClient.h"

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
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* data) override {
        // QNetworkAccessManager sends each kind of request through this virtual method, so one
        // override counts them all.
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

// An ingestion server on 127.0.0.1 that keeps the body of every request and
// answers 200. Serves from the main thread's event loop.
class IngestionServer {
public:
    IngestionServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // With the socket as context object, the connection ends when the socket is
                // deleted.
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one and url() reads it back.
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }
    const std::vector<QByteArray>& bodies() const { return bodies_; }

private:
    void read(QTcpSocket* socket) {
        // TCP may deliver a request in pieces, so each socket has its own buffer, created empty on
        // first use.
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        // Until the blank line after the headers has arrived, the body's length can't be known;
        // the next readyRead tries again.
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray& line : request.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                // "content-length:" has 15 characters. Trimming also drops the '\r' that splitting
                // at '\n' leaves behind.
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // The 4 counts the "\r\n\r\n" itself: with headerEnd at 100 and a length of 20, the
        // request is complete at 124 bytes.
        if (request.size() < headerEnd + 4 + length) {
            return;
        }
        // The body is copied out before the erase, which ends the life of the buffer that
        // `request` refers to.
        bodies_.push_back(request.mid(headerEnd + 4, length));
        pending_.erase(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Qt sends the bytes still waiting to be written before it closes the connection.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<QByteArray> bodies_;
};

TEST(AnalyticsCaptureClientTests, WithoutAProjectKeyNothingTouchesTheNetwork) {
    CountingNetworkAccessManager network;
    int distinctIdReads = 0;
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
    // The id provider isn't asked either, so an unconfigured client never causes an id to be read.
    EXPECT_EQ(distinctIdReads, 0);
}

TEST(AnalyticsCaptureClientTests, WithAKeyEachEventIsPostedAsJson) {
    const IngestionServer server;
    AnalyticsCaptureClient client(QStringLiteral("phc_test"), server.url(),
                                  [] { return QStringLiteral("ANON-1"); });
    client.capture(QStringLiteral("recording.completed"),
                   {{"backend", "Whisper"}, {"duration_bucket", "30-60s"}});
    // An assertion is needed because front() on an empty vector is undefined.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !server.bodies().empty(); }));

    const QJsonObject body = QJsonDocument::fromJson(server.bodies().front()).object();
    EXPECT_EQ(body.value("api_key"), "phc_test");
    EXPECT_EQ(body.value("event"), "recording.completed");
    EXPECT_EQ(body.value("distinct_id"), "ANON-1");
    EXPECT_EQ(body.value("properties"),
              QJsonObject({{"backend", "Whisper"}, {"duration_bucket", "30-60s"}}));
    EXPECT_TRUE(body.value("timestamp").toString().endsWith(u'Z'));
}

TEST(AnalyticsCaptureClientTests, EventsFromOtherThreadsArePostedFromTheClientsThread) {
    const IngestionServer server;
    AnalyticsCaptureClient client(QStringLiteral("phc_test"), server.url(), {});
    std::thread worker([&] { client.capture(QStringLiteral("auth.signed_in"), {}); });
    // The worker has ended before the main loop runs, so the delivery can't depend on an event
    // loop in that thread.
    worker.join();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !server.bodies().empty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(server.bodies().front()).object().value("event"),
              "auth.signed_in");
}

} // namespace
} // namespace velmora
