#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace dantrel::test {

// An HTTP/1.1 server on 127.0.0.1, served from the main thread's event
// loop, that keeps every request exactly as it arrived (head and body) and
// answers each with 200 and one fixed body (or, on request, drops it). For what cpp-httplib cannot
// show, such as a header line with an empty value.
class RawHttpRecorder {
public:
    struct Request {
        // The request line and header lines, each ending in CR LF.
        QByteArray head;
        QByteArray body;
    };

    explicit RawHttpRecorder(QByteArray replyBody = {}) : replyBody_(std::move(replyBody)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }

    RawHttpRecorder(const RawHttpRecorder&) = delete;
    RawHttpRecorder& operator=(const RawHttpRecorder&) = delete;

    // "http://127.0.0.1:<port>".
    QString origin() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }
    const QList<Request>& requests() const { return requests_; }

    // The next count requests are recorded and their connections closed at
    // once, without an answer, as a server that resets them.
    void dropNext(int count) { dropsLeft_ = count; }

private:
    void read(QTcpSocket* socket) {
        QByteArray& received = pending_[socket];
        received += socket->readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray& line : received.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        if (received.size() < headEnd + 4 + length) {
            return;
        }
        requests_.append({received.left(headEnd + 2), received.mid(headEnd + 4, length)});
        pending_.remove(socket);
        if (dropsLeft_ > 0) {
            --dropsLeft_;
            socket->abort();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(replyBody_.size()) + "\r\nConnection: close\r\n\r\n" +
                      replyBody_);
        socket->disconnectFromHost();
    }

    QByteArray replyBody_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
    int dropsLeft_ = 0;
};

} // namespace dantrel::test
