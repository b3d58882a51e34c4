/*
 * Writes and reads the timed segments of transcription records as rows keyed by record id and
 * position. insert numbers segments in list order and fetch sorts by that number, so a record's
 * segments come back as they were given. The wanted ids are filtered here while reading, not in
 * the SQL.
 */
#include "TranscriptionSegmentTable.h"

#include "VelmoraCore/Library/LibraryStoreValues.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <cmath>

namespace velmora::TranscriptionSegmentTable {

namespace {

QString table() {
    return QLatin1String(VelmoraMigrationPlan::transcriptionSegmentTable);
}

} // namespace

// Rows are only added and numbering restarts at 0 on every call, so this suits a record that has
// no segments stored yet.
void insert(const SqliteDatabase& database, const QUuid& recordID,
            const QList<TranscriptionSegment>& segments) {
    const QString statement =
        QStringLiteral("INSERT INTO %1 (recordID, position, startTime, endTime, text) "
                       "VALUES (?, ?, ?, ?, ?)")
            .arg(table());
    const QVariant id = LibraryStoreValues::uuidValue(recordID);
    qint64 position = 0;
    for (const TranscriptionSegment& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end)) {
            continue;
        }
        // position advances only for stored rows: of three segments whose second has an infinite
        // start, the first gets 0 and the third gets 1.
        database.execute(statement, {id, position++, segment.start, segment.end,
                                     LibraryStoreValues::textValue(segment.text)});
    }
}

QHash<QUuid, QList<TranscriptionSegment>> fetch(const SqliteDatabase& database,
                                                const QSet<QUuid>& recordIDs) {
    QHash<QUuid, QList<TranscriptionSegment>> found;
    if (recordIDs.isEmpty()) {
        return found;
    }
    // Few records have segments (only transcribed files keep them), so one
    // pass over the table costs less than a look-up for each record.
    QSqlQuery rows =
        database.execute(QStringLiteral("SELECT recordID, startTime, endTime, text FROM %1 "
                                        "ORDER BY recordID, position")
                             .arg(table()));
    while (rows.next()) {
        const QUuid id = QUuid::fromString(rows.value(0).toString());
        if (recordIDs.contains(id)) {
            // operator[] makes the list at a record's first row, which is why ids without rows
            // have no key in the result.
            found[id].append({.start = rows.value(1).toDouble(),
                              .end = rows.value(2).toDouble(),
                              .text = rows.value(3).toString()});
        }
    }
    return found;
}

} // namespace velmora::TranscriptionSegmentTable
