#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// Fetches the update feed and release archives, over HTTPS only: an
// address or a redirect that leaves https fails, and certificates are
// always checked (against the system's authorities, or only against the
// given ones). Failures throw UpdaterError.
class UpdateFeedClient {
public:
    // The authorities to trust instead of the system's (tests give their own).
    explicit UpdateFeedClient(std::optional<QList<QSslCertificate>> caCertificates = std::nullopt);

    // The feed's bytes, at most UpdateFeed::maximumSize of them.
    QCoro::Task<QByteArray> fetchFeed(QUrl url) const;

    // Writes the archive to `destination`, which must hold exactly
    // `expectedLength` bytes; a transfer that runs past that length is
    // stopped. On any failure nothing is left at `destination`.
    QCoro::Task<void> download(QUrl url, qint64 expectedLength, QString destination) const;

private:
    std::optional<QList<QSslCertificate>> caCertificates_;
};

} // namespace velmora
