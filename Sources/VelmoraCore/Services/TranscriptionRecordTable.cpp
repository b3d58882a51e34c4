/*
 * Stores transcription records in SQLite and searches them. Writing and reading both rest on one
 * column order: storedColumns() names the columns, rowValues() supplies values in that order, and
 * recordFrom() reads them back by position. Each write also stores a folded copy of the text,
 * which fetch() compares with a query folded the same way. A change to the record's attributes
 * must therefore be carried through all three functions.
 */
#include "TranscriptionRecordTable.h"

#include "LibrarySearchText.h"
#include "LibraryStoreValues.h"
#include "VelmoraCore/Models/VelmoraMigrationPlan.h"
#include "VelmoraCore/Platform/SqliteDatabase.h"

namespace velmora::TranscriptionRecordTable {

namespace {

using namespace LibraryStoreValues;

const QString table = QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable);
const QString searchIndex = QLatin1String(VelmoraMigrationPlan::transcriptionSearchIndex);
const QString folded = QLatin1String(VelmoraMigrationPlan::transcriptionFoldedTextColumn);

// The attribute columns in declaration order, then the folded text.
QStringList storedColumns() {
    // Taken from the record's schema, so the SQL follows its declaration order. The folded text
    // must stay last, because selectList() drops the last entry.
    QStringList columns;
    for (const SchemaAttribute& attribute : TranscriptionRecord::schemaMetadata()) {
        columns.append(attribute.name);
    }
    columns.append(folded);
    return columns;
}

// Every attribute column; the folded text is never read back.
QString selectList() {
    QStringList columns = storedColumns();
    columns.removeLast();
    return columns.join(QStringLiteral(", "));
}

// The attribute values in declaration order, then the folded text.
QVariantList rowValues(const TranscriptionRecord& record) {
    // Bound by position: 17 attributes and the folded text make 18 values, which must match
    // storedColumns() one for one. Folding here means that each insert or update refreshes the
    // searchable copy along with the text.
    return {
        uuidValue(record.id),
        textValue(record.text),
        textValue(record.rawText),
        textValue(record.language),
        record.duration,
        dateValue(record.createdAt),
        textValue(record.backend),
        textValue(record.modelName),
        textValue(record.audioFileIdentifier),
        textValue(record.qualityStateRawValue),
        uuidValue(record.derivedFromRecordID),
        textValue(record.revisionSummary),
        record.wordCount,
        record.characterCount,
        int(record.isFavorite),
        textValue(record.modeName),
        int(record.isAIEnhanced),
        textValue(LibrarySearchText::folded(record.text)),
    };
}

// The numbers are positions in selectList(), 0 to 16. A column added or moved in the schema shifts
// them, and the values would land in the wrong fields.
TranscriptionRecord recordFrom(const SqliteStatementReader& row, TextInterner& interner) {
    TranscriptionRecord record;
    record.id = uuidFrom(row, 0);
    record.text = row.text(1);
    record.rawText = optionalTextFrom(row, 2);
    record.language = interner.intern(optionalTextFrom(row, 3));
    record.duration = row.real(4);
    record.createdAt = dateFrom(row, 5);
    record.backend = interner.intern(row.text(6));
    record.modelName = interner.intern(optionalTextFrom(row, 7));
    record.audioFileIdentifier = optionalTextFrom(row, 8);
    record.qualityStateRawValue = interner.intern(optionalTextFrom(row, 9));
    record.derivedFromRecordID = optionalUuidFrom(row, 10);
    record.revisionSummary = optionalTextFrom(row, 11);
    record.wordCount = row.integer(12);
    record.characterCount = row.integer(13);
    record.isFavorite = row.integer(14) != 0;
    record.modeName = interner.intern(optionalTextFrom(row, 15));
    record.isAIEnhanced = row.integer(16) != 0;
    return record;
}

QList<TranscriptionRecord> recordsFrom(SqliteStatementReader row) {
    QList<TranscriptionRecord> records;
    // One interner serves the whole result, so it sees the values that recur from row to row, such
    // as language, backend and model name.
    TextInterner interner;
    while (row.next()) {
        records.append(recordFrom(row, interner));
    }
    return records;
}

} // namespace

void insert(const SqliteDatabase& database, const TranscriptionRecord& record) {
    const QStringList columns = storedColumns();
    QStringList placeholders;
    // One placeholder for each column. Only table and column names are put into the SQL text; the
    // record's values are bound.
    placeholders.fill(QStringLiteral("?"), columns.size());
    database.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, columns.join(QStringLiteral(", ")),
                              placeholders.join(QStringLiteral(", "))),
                     rowValues(record));
}

// Rewrites the whole row, not just what changed, so the caller must pass a complete record. If no
// row has the id, nothing is changed.
void update(const SqliteDatabase& database, const TranscriptionRecord& record) {
    QStringList assignments;
    for (const QString& column : storedColumns()) {
        assignments.append(column + QStringLiteral(" = ?"));
    }
    QVariantList values = rowValues(record);
    // The id is bound twice: first as a column value, then as the 19th value for the WHERE clause.
    values.append(uuidValue(record.id));
    database.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                         .arg(table, assignments.join(QStringLiteral(", "))),
                     values);
}

// Deleting an id that is not in the table changes nothing.
void remove(const SqliteDatabase& database, const QUuid& id) {
    database.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {uuidValue(id)});
}

// Returns the newest records first. An empty folded query lists everything; any other matches
// records whose folded text contains it.
QList<TranscriptionRecord> fetch(const SqliteDatabase& database, const QString& query) {
    // rowKey settles ties, so records with the same createdAt keep a fixed order between calls.
    const QString order = QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC");
    const QString foldedQuery = LibrarySearchText::folded(query);
    if (foldedQuery.isEmpty()) {
        return recordsFrom(
            database.read(QStringLiteral("SELECT %1 FROM %2").arg(selectList(), table) + order));
    }
    // Goes with the ESCAPE clause in both queries below, which makes a backslash take away the
    // special meaning of % and _ in LIKE.
    const QString pattern = LibrarySearchText::containsPattern(foldedQuery);
    const std::optional<QString> trigrams = LibrarySearchText::trigramMatchExpression(foldedQuery);
    // Without a trigram expression the index cannot narrow the search, so LIKE tests the folded
    // text row by row.
    if (!trigrams) {
        return recordsFrom(
            database.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIKE ? ESCAPE '\\'")
                                  .arg(selectList(), table, folded) +
                              order,
                          {pattern}));
    }
    // The trigram index narrows the rows to those holding every trigram of
    // the query; LIKE then decides exactly.
    return recordsFrom(database.read(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowKey IN (SELECT rowid FROM %4 WHERE %4 MATCH ?) "
                       "AND %3 LIKE ? ESCAPE '\\'")
                .arg(selectList(), table, folded, searchIndex) +
            order,
        {*trigrams, pattern}));
}

// Gives nullopt when no row has the id.
std::optional<TranscriptionRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    const QList<TranscriptionRecord> records = recordsFrom(database.read(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ? LIMIT 1").arg(selectList(), table),
        {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::TranscriptionRecordTable
