/*
 * Writes and reads meeting records with statements taken from one shared table layout. A write
 * turns the record into a list of values, with the folded search text computed afresh each time; a
 * read builds records from the selected rows and puts them newest first. Values and columns are
 * tied by position alone, so rowValues, recordFrom and createdAtColumn must be changed together.
 */
#include "MeetingCaptureRecordTable.h"

#include "VelmoraCore/Library/LibraryRecordOrdering.h"
#include "VelmoraCore/Library/LibraryRecordTableLayout.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Library/LibraryStoreValues.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

namespace velmora::MeetingCaptureRecordTable {

namespace {

using namespace LibraryStoreValues;

const LibraryRecordTableLayout& layout() {
    // Built on the first call and reused by every statement after it.
    static const LibraryRecordTableLayout shared(
        QLatin1String(VelmoraMigrationPlan::meetingRecordTable),
        MeetingCaptureRecord::schemaMetadata(),
        QLatin1String(VelmoraMigrationPlan::meetingFoldedTextColumn));
    return shared;
}

// The attribute values in declaration order, then the folded search text.
QVariantList rowValues(const MeetingCaptureRecord& record) {
    // Eighteen values: indexes 0 to 16 are the attributes that recordFrom reads back, and 17 is
    // the folded text. An attribute put in the middle shifts all those after it.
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

// The folded text at index 17 is not read, since the next write derives it again from
// searchableText.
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

// The column of createdAt in selected rows.
constexpr int createdAtColumn = 2;

// Takes the reader by value and moves it on, so the rows can be gone through only once.
QList<MeetingCaptureRecord> recordsFrom(SqliteStatementReader rows) {
    return LibraryRecordOrdering::newestFirst(LibraryRecordOrdering::readRows(
        std::move(rows), createdAtColumn, layout().rowKeyColumn(), recordFrom));
}

} // namespace

void insert(const SqliteDatabase& database, const MeetingCaptureRecord& record) {
    database.execute(layout().insertStatement(), rowValues(record));
}

void update(const SqliteDatabase& database, const MeetingCaptureRecord& record) {
    QVariantList values = rowValues(record);
    // The id is bound twice: at index 0 as an attribute, and here as the nineteenth value, which
    // picks the row to rewrite.
    values.append(uuidValue(record.id));
    database.execute(layout().updateStatement(), values);
}

void remove(const SqliteDatabase& database, const QUuid& id) {
    // Bound in the same text form that rowValues stores, so that the two match.
    database.execute(layout().deleteStatement(), {uuidValue(id)});
}

QList<MeetingCaptureRecord> fetch(const SqliteDatabase& database, const QString& query) {
    const LibrarySearchFilter filter = LibrarySearchFilter::matching(
        query, layout().foldedColumn(), QLatin1String(VelmoraMigrationPlan::meetingSearchIndex));
    // Condition and values must come from the same filter, as the values fill the condition's
    // placeholders. The store probe calls this with an empty query just to have the table read
    // through.
    return recordsFrom(database.read(layout().selectStatement(filter.condition), filter.values));
}

std::optional<MeetingCaptureRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    // The LIMIT travels inside the condition text, so this relies on selectStatement adding no
    // further clause after the condition.
    const QList<MeetingCaptureRecord> records = recordsFrom(
        database.read(layout().selectStatement(QStringLiteral("id = ? LIMIT 1")), {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::MeetingCaptureRecordTable
