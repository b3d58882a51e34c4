#include "WhisperModelDownload.h"

#include "VelmoraCore/Support/NetworkError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// The failures that say the hub was never reached, as opposed to a transfer
// that broke off or a server that answered badly.
bool isUnreachable(NetworkError::Code code) {
    switch (code) {
    case NetworkError::Code::timedOut:
    case NetworkError::Code::cannotFindHost:
    case NetworkError::Code::cannotConnectToHost:
    case NetworkError::Code::notConnectedToInternet:
        return true;
    default:
        return false;
    }
}

} // namespace

WhisperModelDownload::WhisperModelDownload(QUrl url, QString folder, QString fileName)
    : url_(std::move(url))
    , file_(std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + fileName +
                                             QStringLiteral(".XXXXXX.partial"))) {}

WhisperModelDownload::~WhisperModelDownload() {
    if (reply_) {
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }
}

QCoro::Task<WhisperModelDownload::Outcome> WhisperModelDownload::run(QNetworkAccessManager& network,
                                                                     ProgressHandler onProgress) {
    if (!file_->open()) {
        co_return Outcome{file_->errorString(), nullptr};
    }

    QNetworkRequest request(url_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network.get(request);
    QNetworkReply* const reply = reply_;
    // Progress is counted here: the reply's own progress signal is held back
    // for a tenth of a second after each emission.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [this, onProgress = std::move(onProgress)] {
                         if (receive()) {
                             reportProgress(onProgress);
                         }
                     });

    co_await reply;
    receive();

    if (writeError_) {
        co_return Outcome{writeError_, nullptr};
    }
    if (const std::optional<NetworkError> failure = NetworkError::fromReplyError(reply->error())) {
        co_return Outcome{reply->errorString(), nullptr, isUnreachable(failure->errorCode())};
    }
    // An error page is no model: name the status rather than judge its size.
    if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        status >= 400) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        co_return Outcome{QStringLiteral("server replied %1 %2").arg(status).arg(reason).trimmed(),
                          nullptr};
    }
    if (!file_->flush()) {
        co_return Outcome{file_->errorString(), nullptr};
    }
    file_->close();
    co_return Outcome{std::nullopt, std::move(file_)};
}

void WhisperModelDownload::cancel() {
    if (reply_ && !reply_->isFinished()) {
        reply_->abort();
    }
}

bool WhisperModelDownload::receive() {
    const QByteArray chunk = reply_->readAll();
    if (writeError_) {
        return false;
    }
    receivedBytes_ += chunk.size();
    if (file_->write(chunk) != chunk.size()) {
        writeError_ = file_->errorString();
        // Ends the transfer, and with it the task that may own this download.
        reply_->abort();
        return false;
    }
    return true;
}

void WhisperModelDownload::reportProgress(const ProgressHandler& onProgress) {
    bool known = false;
    const qint64 total = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || total <= 0 || writeError_) {
        return;
    }
    // A compressed body may outgrow the length the server announced.
    const double fraction =
        std::min(1.0, static_cast<double>(receivedBytes_) / static_cast<double>(total));
    if (fraction != reportedFraction_) {
        reportedFraction_ = fraction;
        onProgress(fraction);
    }
}

} // namespace velmora
