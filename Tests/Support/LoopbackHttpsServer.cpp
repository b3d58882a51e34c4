/*
 * Answers HTTPS requests with one response per connection, and makes the certificate for it by
 * running openssl. The constructor sets up TLS before listen() opens the port; accept() then gives
 * each connection a handler that gathers bytes up to the end of the request head, counts the path,
 * writes the answer and closes. All of this is driven by signals, so nothing is answered unless
 * the event loop runs. Routes are looked up per request and may change after listen().
 */
#include "LoopbackHttpsServer.h"

#include "CommandRunner.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace dantrel::test {

SelfSignedCertificate SelfSignedCertificate::make(const QString& folder) {
    const QString keyPath = folder + QStringLiteral("/server.key");
    const QString certificatePath = folder + QStringLiteral("/server.crt");
    // "-nodes" leaves the key without a passphrase, so it can be read back below without one. The
    // address stands in subjectAltName because clients match an IP address against that entry.
    const CommandResult result =
        runCommand(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                    keyPath, QStringLiteral("-out"), certificatePath});
    // EXPECT records a failure without leaving the function, so after a failed run the caller
    // still gets an identity, with a null certificate or key.
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    SelfSignedCertificate identity;
    QFile certificateFile(certificatePath);
    if (certificateFile.open(QIODevice::ReadOnly)) {
        identity.certificate = QSslCertificate(&certificateFile, QSsl::Pem);
    }
    QFile keyFile(keyPath);
    if (keyFile.open(QIODevice::ReadOnly)) {
        // The algorithm has to match the "ec" key requested from openssl.
        identity.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    }
    EXPECT_FALSE(identity.certificate.isNull());
    EXPECT_FALSE(identity.key.isNull());
    return identity;
}

LoopbackHttpsServer::LoopbackHttpsServer(const SelfSignedCertificate& identity)
    : server_(std::make_unique<QSslServer>()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.key);
    // Concerns the client's certificate only: the server asks for none. The client still checks
    // this server by its own rules.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(configuration);
    // This signal comes once a connection is in the pending queue, which for QSslServer is after
    // the handshake, so accept() finds an encrypted socket there.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
            &LoopbackHttpsServer::accept);
}

// Defined here because the unique_ptr needs the complete QSslServer to delete it; the header only
// declares that class.
LoopbackHttpsServer::~LoopbackHttpsServer() = default;

void LoopbackHttpsServer::setRoute(const QString& path, Response response) {
    routes_.insert(path, std::move(response));
}

bool LoopbackHttpsServer::listen() {
    // Port 0 lets the system pick a free one, so port() and url() are useful only after this
    // succeeds.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpsServer::port() const {
    return server_->serverPort();
}

QUrl LoopbackHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpsServer::accept() {
    while (QTcpSocket* const connection = server_->nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(connection);
        // A socket still open when the server object goes is deleted with it; the others delete
        // themselves on disconnecting.
        socket->setParent(this);
        // A request head may arrive in pieces, such as "GET /a HT" and then the rest. The buffer
        // is shared so that it outlives this call and keeps the pieces between signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        const auto serve = [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            // "GET /model HTTP/1.1" splits into three parts, and part 1 is the path, with its
            // query if there is one. The method is not looked at.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path =
                requestLine.size() >= 2 ? QString::fromUtf8(requestLine.at(1)) : QString();
            requests_[path] += 1;
            const Response response = routes_.value(path, Response{404, "not found", {}});
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
            bool hasLength = false;
            // A Content-Length set by the route replaces the computed one, so a test can announce
            // 100 bytes and send 10.
            for (const auto& [name, value] : response.headers) {
                head += name + ": " + value + "\r\n";
                hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            }
            if (!hasLength) {
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            }
            head += "Connection: close\r\n\r\n";
            socket->write(head + response.body);
            // Closes only after the bytes written above have gone out.
            socket->disconnectFromHost();
        };
        connect(socket, &QSslSocket::readyRead, socket, serve);
        // The request may have come with the end of the handshake.
        if (socket->bytesAvailable() > 0) {
            serve();
        }
    }
}

} // namespace dantrel::test
