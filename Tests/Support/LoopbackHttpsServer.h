#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

class QSslServer;

namespace dantrel::test {

// A throwaway certificate for 127.0.0.1 and its key, made with the openssl
// command in `folder`. Trust it only in the client under test.
struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static SelfSignedCertificate make(const QString& folder);
};

// A small HTTPS server on 127.0.0.1 that answers GET requests from a table
// of paths. It runs on the main thread's event loop, so the client under
// test and the server both move while the test runs that loop. (cpp-httplib
// is built into the test programs without TLS; building it a second time
// with TLS in the same program would give two different definitions of its
// classes.)
class LoopbackHttpsServer final : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    explicit LoopbackHttpsServer(const SelfSignedCertificate& identity);
    ~LoopbackHttpsServer() override;

    // Answers `path` with `response`; unknown paths get 404.
    void setRoute(const QString& path, Response response);
    // Starts listening on a free port; false when it cannot.
    bool listen();
    quint16 port() const;
    QUrl url(const QString& path) const;
    // How many requests named `path`.
    int requestCount(const QString& path) const { return requests_.value(path); }

private:
    void accept();

    std::unique_ptr<QSslServer> server_;
    QHash<QString, Response> routes_;
    QHash<QString, int> requests_;
};

} // namespace dantrel::test
