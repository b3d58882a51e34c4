#pragma once

#include "VelmoraCore/Updates/UpdateRelease.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The releases of an update feed:
//   {"releases": [{"version": "1.2.0", "url": "https://…", "length": 123,
//                  "signature": "<base64 Ed25519>", "notes": "…"}, …]}
// A feed is taken whole or not at all: one release that lacks a field,
// names an address other than https or has an unreadable version refuses
// the feed.
struct UpdateFeed {
    static constexpr qint64 maximumSize = 1024 * 1024;

    QList<UpdateRelease> releases;

    // Throws UpdaterError (feedTooLarge, feedUnreadable, insecureAddress).
    static UpdateFeed parse(const QByteArray& data);

    // The release with the highest version above `runningVersion`; none when
    // no release is newer.
    std::optional<UpdateRelease> newestRelease(const QString& runningVersion) const;

    // Dotted numeric versions ("1", "1.2", "1.2.10"); missing parts count as
    // 0. Negative, zero or positive like a three-way comparison; none when
    // either is not such a version.
    static std::optional<int> compareVersions(const QString& left, const QString& right);
};

} // namespace velmora
