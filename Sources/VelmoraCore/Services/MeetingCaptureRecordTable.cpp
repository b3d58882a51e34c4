/*
 * Stores meeting records as rows of one table and reads them back. The schema metadata supplies
 * the column names for every statement, while rowValues and recordFrom work by position, so the
 * three must agree on order. Writes add a folded copy of the searchable text as a last column,
 * which fetch matches queries against. Values and search patterns are bound as parameters; only
 * table and column names are put into the SQL text.
 */
#include "MeetingCaptureRecordTable.h"

#include "LibrarySearchText.h"
#include "LibraryStoreValues.h"
#include "VelmoraCore/Models/VelmoraMigrationPlan.h"
#include "VelmoraCore/Platform/SqliteDatabase.h"

namespace velmora::MeetingCaptureRecordTable {

namespace {

using namespace LibraryStoreValues;

const QString table = QLatin1String(VelmoraMigrationPlan::meetingRecordTable);
const QString folded = QLatin1String(VelmoraMigrationPlan::meetingFoldedTextColumn);

// The attribute columns in declaration order, then the folded text.
QStringList storedColumns() {
    QStringList columns;
    for (const SchemaAttribute& attribute : MeetingCaptureRecord::schemaMetadata()) {
        columns.append(attribute.name);
    }
    columns.append(folded);
    return columns;
}

// Every attribute column; the folded text is never read back.
QString selectList() {
    QStringList columns = storedColumns();
    // Relies on storedColumns putting the folded column last; were it placed elsewhere, an
    // attribute would be dropped and the later indexes in recordFrom would shift.
    columns.removeLast();
    return columns.join(QStringLiteral(", "));
}

// The attribute values in declaration order, then the folded search text.
QVariantList rowValues(const MeetingCaptureRecord& record) {
    // Values are bound by position, so a new attribute needs its value here at the same place as
    // in schemaMetadata, and a matching index in recordFrom. The folded text is computed afresh on
    // each write, which keeps it in step with searchableText.
    return {
        uuidValue(record.id),
        textValue(record.title),
        dateValue(record.createdAt),
        dateValue(record.startedAt),
        dateValue(record.endedAt),
        textValue(record.statusRawValue),
        textValue(record.failureReason),
        textValue(record.sourceConfiguration),
        bytesValue(record.assetsStorage),
        bytesValue(record.transcriptArtifactsStorage),
        bytesValue(record.summaryArtifactsStorage),
        bytesValue(record.transcriptRecordIDsStorage),
        textValue(record.templateIdString),
        bytesValue(record.participantsStorage),
        bytesValue(record.actionItemsStorage),
        bytesValue(record.topicsStorage),
        textValue(record.searchableText),
        textValue(LibrarySearchText::folded(record.searchableText)),
    };
}

// The indexes follow selectList: 0 is the id and 16 the searchable text. Optional readers are used
// for the columns that rowValues may write as null.
MeetingCaptureRecord recordFrom(const SqliteStatementReader& row) {
    MeetingCaptureRecord record;
    record.id = uuidFrom(row, 0);
    record.title = row.text(1);
    record.createdAt = dateFrom(row, 2);
    record.startedAt = optionalDateFrom(row, 3);
    record.endedAt = optionalDateFrom(row, 4);
    record.statusRawValue = row.text(5);
    record.failureReason = optionalTextFrom(row, 6);
    record.sourceConfiguration = row.text(7);
    record.assetsStorage = bytesFrom(row, 8);
    record.transcriptArtifactsStorage = bytesFrom(row, 9);
    record.summaryArtifactsStorage = bytesFrom(row, 10);
    record.transcriptRecordIDsStorage = bytesFrom(row, 11);
    record.templateIdString = optionalTextFrom(row, 12);
    record.participantsStorage = bytesFrom(row, 13);
    record.actionItemsStorage = bytesFrom(row, 14);
    record.topicsStorage = bytesFrom(row, 15);
    record.searchableText = row.text(16);
    return record;
}

QList<MeetingCaptureRecord> recordsFrom(SqliteStatementReader row) {
    QList<MeetingCaptureRecord> records;
    // The reader starts before the first row, so no rows means an empty list.
    while (row.next()) {
        records.append(recordFrom(row));
    }
    return records;
}

} // namespace

void insert(const SqliteDatabase& database, const MeetingCaptureRecord& record) {
    const QStringList columns = storedColumns();
    QStringList placeholders;
    // fill resizes the list as well, so three columns would give "?, ?, ?".
    placeholders.fill(QStringLiteral("?"), columns.size());
    database.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, columns.join(QStringLiteral(", ")),
                              placeholders.join(QStringLiteral(", "))),
                     rowValues(record));
}

void update(const SqliteDatabase& database, const MeetingCaptureRecord& record) {
    QStringList assignments;
    for (const QString& column : storedColumns()) {
        assignments.append(column + QStringLiteral(" = ?"));
    }
    QVariantList values = rowValues(record);
    // The id is bound twice: first among the assignments, then here for the placeholder in the
    // WHERE clause, which comes after them. Moving this append would pair values with the wrong
    // columns.
    values.append(uuidValue(record.id));
    database.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                         .arg(table, assignments.join(QStringLiteral(", "))),
                     values);
}

void remove(const SqliteDatabase& database, const QUuid& id) {
    database.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {uuidValue(id)});
}

QList<MeetingCaptureRecord> fetch(const SqliteDatabase& database, const QString& query) {
    // Newest first; rowKey settles the order of meetings with equal creation dates, so the listing
    // is stable.
    const QString order = QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC");
    const QString foldedQuery = LibrarySearchText::folded(query);
    // The test is on the folded query, so a query that folds to nothing lists every meeting.
    if (foldedQuery.isEmpty()) {
        return recordsFrom(
            database.read(QStringLiteral("SELECT %1 FROM %2").arg(selectList(), table) + order));
    }
    // The query is folded like the stored column, so both sides compare in the same form. The
    // doubled backslash is C++ escaping: SQLite sees a single one as the LIKE escape character.
    return recordsFrom(database.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIKE ? ESCAPE '\\'")
                                             .arg(selectList(), table, folded) +
                                         order,
                                     {LibrarySearchText::containsPattern(foldedQuery)}));
}

std::optional<MeetingCaptureRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    // An unknown id gives an empty list and so nullopt.
    const QList<MeetingCaptureRecord> records = recordsFrom(database.read(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ? LIMIT 1").arg(selectList(), table),
        {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::MeetingCaptureRecordTable
