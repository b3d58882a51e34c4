#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One word-for-word correction the user has made in the library, with how
// often it was seen. Both words are lower-cased.
struct VocabularyCorrection {
    QString original;
    QString corrected;
    qint64 count = 0;
    QDateTime lastSeen;

    // "<original>-><corrected>"; also the key of the correction's count.
    QString id() const { return original + QStringLiteral("->") + corrected; }

    // The stored list: a JSON array of objects with the keys "original",
    // "corrected", "count" (integer) and "lastSeen" (seconds since
    // 2001-01-01 00:00:00 UTC), every key required. decodeList gives none,
    // with the reason in error, for anything else.
    static QByteArray encodeList(const QList<VocabularyCorrection>& corrections);
    static std::optional<QList<VocabularyCorrection>> decodeList(const QByteArray& data,
                                                                 QString& error);

    // The stored sighting counts: a JSON object of correction identity to
    // count (integer).
    using Counts = QHash<QString, qint64>;
    static QByteArray encodeCounts(const Counts& counts);
    static std::optional<Counts> decodeCounts(const QByteArray& data, QString& error);

    bool operator==(const VocabularyCorrection&) const = default;
};

} // namespace velmora
