#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// One version of one file of the watched folder: its path, size and content
// modification date when it was seen. Another size or date of the same path
// is another record.
struct WatchFolderQueuedFile {
    // The date of a file whose modification date is unavailable: the start
    // of year 1, in seconds since 2001-01-01 00:00:00 UTC.
    static constexpr double distantPast = -63'114'076'800.0;

    // Absolute path in standardised form.
    QString path;
    // 0 when the size is unavailable.
    qint64 fileSizeBytes = 0;
    // Seconds since 2001-01-01 00:00:00 UTC, with the fraction of the file's
    // nanosecond time stamp; distantPast when unavailable.
    double modificationDate = distantPast;

    // Keeps the standardised form of path.
    static WatchFolderQueuedFile make(const QString& path, qint64 fileSizeBytes,
                                      double modificationDate);

    // {"path", "fileSizeBytes", "modificationDate"}; the date in the shortest
    // form that reads back to the same value.
    QJsonObject toJson() const;
    // The path as stored, not standardised again; none unless "path" is a
    // text, "fileSizeBytes" a whole number within 64 bits and
    // "modificationDate" a number.
    static std::optional<WatchFolderQueuedFile> fromJson(const QJsonValue& value);

    bool operator==(const WatchFolderQueuedFile&) const = default;
};

size_t qHash(const WatchFolderQueuedFile& file, size_t seed = 0) noexcept;

} // namespace velmora
