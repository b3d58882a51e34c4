/*
 * Runs one HTTPS GET per call inside a coroutine and turns its outcome into bytes, a file or an
 * UpdaterError. start() builds the request, a readyRead handler consumes data and enforces the
 * size while the transfer runs, and after co_await the handler's own verdict is read before
 * requireSuccess() judges the reply. Handler and coroutine share their state through shared
 * pointers. The client's certificates are read before the first suspension and not after it.
 */
#include "UpdateFeedClient.h"

#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCore/Updates/UpdateFeed.h"
#include "VelmoraCore/Updates/UpdaterError.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <qcoro/qcoronetworkreply.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

namespace {

// Qt applies this to a stretch without any bytes, not to the whole transfer, so a large archive
// may take longer than 60 seconds while data keeps coming.
constexpr std::chrono::seconds transferTimeout{60};

// The transfer can end inside one of the reply's own signals (a limit
// reached while reading aborts it, and the awaiting coroutine resumes right
// there): the reply and its manager are therefore deleted from the event
// loop, never on the spot.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        // Signals are cut first because abort() emits some, and these would run the data handler
        // while the transfer is being torn down.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// One GET over https, with the manager that runs it: the transfer belongs
// to the coroutine that awaits it, not to whoever started that coroutine.
struct Transfer {
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> network{new QNetworkAccessManager()};
    ReplyPointer reply;
};

void requireHttps(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QStringLiteral("https")) {
        throw UpdaterError(UpdaterError::Code::insecureAddress);
    }
}

Transfer start(const QUrl& url, const std::optional<QList<QSslCertificate>>& caCertificates) {
    requireHttps(url);
    QNetworkRequest request(url);
    // A redirect may stay on https or fail; it never leads to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(
        static_cast<int>(std::chrono::milliseconds(transferTimeout).count()));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (caCertificates) {
        ssl.setCaCertificates(*caCertificates);
    }
    request.setSslConfiguration(ssl);
    Transfer transfer;
    transfer.network->setStrictTransportSecurityEnabled(false);
    transfer.reply.reset(transfer.network->get(request));
    return transfer;
}

// Throws for a reply that did not bring the file.
void requireSuccess(QNetworkReply& reply) {
    // The order decides the error code: a refused redirect is named first, then what NetworkError
    // recognises, then a remaining error or a status other than 200. A 204 brings no file and so
    // ends as serverStatus.
    if (reply.error() == QNetworkReply::InsecureRedirectError) {
        throw UpdaterError(UpdaterError::Code::insecureAddress);
    }
    if (const std::optional<NetworkError> failure = NetworkError::fromReplyError(reply.error())) {
        throw UpdaterError(UpdaterError::Code::network,
                           NetworkError::describe(failure->errorCode()));
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError || status != 200) {
        throw UpdaterError(UpdaterError::Code::serverStatus);
    }
    if (reply.url().scheme() != QStringLiteral("https")) {
        throw UpdaterError(UpdaterError::Code::insecureAddress);
    }
}

} // namespace

UpdateFeedClient::UpdateFeedClient(std::optional<QList<QSslCertificate>> caCertificates)
    : caCertificates_(std::move(caCertificates)) {}

QCoro::Task<QByteArray> UpdateFeedClient::fetchFeed(QUrl url) const {
    Transfer transfer = start(url, caCertificates_);
    QNetworkReply* const reply = transfer.reply.get();
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        body->append(reply->readAll());
        // Exactly maximumSize bytes still pass. The flag is set before abort(), since abort() can
        // resume the coroutine at once and the coroutine reads the flag first.
        if (body->size() > UpdateFeed::maximumSize) {
            *tooLarge = true;
            reply->abort();
        }
    });
    co_await reply;
    // Asked before requireSuccess(), which would see just an aborted transfer and report another
    // code.
    if (*tooLarge) {
        throw UpdaterError(UpdaterError::Code::feedTooLarge);
    }
    requireSuccess(*reply);
    // Bytes that no readyRead handler took are collected here and count towards the limit too.
    body->append(reply->readAll());
    if (body->size() > UpdateFeed::maximumSize) {
        throw UpdaterError(UpdaterError::Code::feedTooLarge);
    }
    co_return *body;
}

QCoro::Task<void> UpdateFeedClient::download(QUrl url, qint64 expectedLength,
                                             QString destination) const {
    auto file = std::make_shared<QFile>(destination);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw UpdaterError(UpdaterError::Code::cannotSave);
    }
    // Whatever goes wrong below, the partial file goes with it.
    const std::shared_ptr<void> removeUnlessKept(nullptr, [file](void*) {
        // A file still open means download() did not reach its last line. A shared_ptr runs its
        // deleter even for a null pointer, which makes this a scope guard; transfer is declared
        // later and so destroyed earlier, which stops the reply before the file goes.
        if (file->isOpen()) {
            file->close();
            file->remove();
        }
    });
    Transfer transfer = start(url, caCertificates_);
    QNetworkReply* const reply = transfer.reply.get();
    auto received = std::make_shared<qint64>(0);
    auto failure = std::make_shared<std::optional<UpdaterError::Code>>();
    const auto receive = [reply, file, received, failure, expectedLength] {
        const QByteArray chunk = reply->readAll();
        if (*failure) {
            return;
        }
        *received += chunk.size();
        // With 100 bytes expected and 90 received, a chunk of 20 makes 110: the transfer stops and
        // that chunk is not written.
        if (*received > expectedLength) {
            *failure = UpdaterError::Code::archiveLength;
        } else if (file->write(chunk) != chunk.size()) {
            *failure = UpdaterError::Code::cannotSave;
        }
        if (*failure) {
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, receive);
    co_await reply;
    if (!*failure) {
        // Takes the tail that no readyRead delivered, under the same length and write checks.
        receive();
    }
    if (*failure) {
        throw UpdaterError(**failure);
    }
    requireSuccess(*reply);
    if (*received != expectedLength) {
        throw UpdaterError(UpdaterError::Code::archiveLength);
    }
    // Flushing while the file is open means a late write error still lets the guard remove it;
    // close() below then marks the file as kept.
    if (!file->flush()) {
        throw UpdaterError(UpdaterError::Code::cannotSave);
    }
    file->close();
}

} // namespace velmora
