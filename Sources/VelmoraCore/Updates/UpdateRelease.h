#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velmora {

// One release the update feed announces: its version, the https address of
// its archive, the archive's exact length in bytes, the Ed25519 signature
// over the archive's bytes, and the release notes.
struct UpdateRelease {
    QString version;
    QUrl url;
    qint64 length = 0;
    QByteArray signature;
    QString notes;

    bool operator==(const UpdateRelease&) const = default;
};

} // namespace velmora
