#include "TranscriptionRecordTable.h"

#include "LibrarySearchText.h"
#include "LibraryStoreValues.h"
#include "VelmoraCore/Models/VelmoraMigrationPlan.h"
#include "VelmoraCore/Platform/SqliteDatabase.h"

#include <QSqlQuery>

namespace velmora::TranscriptionRecordTable {

namespace {

using namespace LibraryStoreValues;

const QString table = QLatin1String(VelmoraMigrationPlan::transcriptionRecordTable);
const QString searchIndex = QLatin1String(VelmoraMigrationPlan::transcriptionSearchIndex);
const QString folded = QLatin1String(VelmoraMigrationPlan::transcriptionFoldedTextColumn);

// The attribute columns in declaration order, then the folded text.
QStringList storedColumns() {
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

TranscriptionRecord recordFrom(const QSqlQuery& query, TextInterner& interner) {
    TranscriptionRecord record;
    record.id = uuidFrom(query.value(0));
    record.text = query.value(1).toString();
    record.rawText = optionalTextFrom(query.value(2));
    record.language = interner.intern(optionalTextFrom(query.value(3)));
    record.duration = query.value(4).toDouble();
    record.createdAt = dateFrom(query.value(5));
    record.backend = interner.intern(query.value(6).toString());
    record.modelName = interner.intern(optionalTextFrom(query.value(7)));
    record.audioFileIdentifier = optionalTextFrom(query.value(8));
    record.qualityStateRawValue = interner.intern(optionalTextFrom(query.value(9)));
    record.derivedFromRecordID = optionalUuidFrom(query.value(10));
    record.revisionSummary = optionalTextFrom(query.value(11));
    record.wordCount = query.value(12).toLongLong();
    record.characterCount = query.value(13).toLongLong();
    record.isFavorite = query.value(14).toBool();
    record.modeName = interner.intern(optionalTextFrom(query.value(15)));
    record.isAIEnhanced = query.value(16).toBool();
    return record;
}

QList<TranscriptionRecord> recordsFrom(QSqlQuery query) {
    QList<TranscriptionRecord> records;
    TextInterner interner;
    while (query.next()) {
        records.append(recordFrom(query, interner));
    }
    return records;
}

} // namespace

void insert(const SqliteDatabase& database, const TranscriptionRecord& record) {
    const QStringList columns = storedColumns();
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    database.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, columns.join(QStringLiteral(", ")),
                              placeholders.join(QStringLiteral(", "))),
                     rowValues(record));
}

void update(const SqliteDatabase& database, const TranscriptionRecord& record) {
    QStringList assignments;
    for (const QString& column : storedColumns()) {
        assignments.append(column + QStringLiteral(" = ?"));
    }
    QVariantList values = rowValues(record);
    values.append(uuidValue(record.id));
    database.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                         .arg(table, assignments.join(QStringLiteral(", "))),
                     values);
}

void remove(const SqliteDatabase& database, const QUuid& id) {
    database.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {uuidValue(id)});
}

QList<TranscriptionRecord> fetch(const SqliteDatabase& database, const QString& query) {
    const QString order = QStringLiteral(" ORDER BY createdAt DESC, rowKey DESC");
    const QString foldedQuery = LibrarySearchText::folded(query);
    if (foldedQuery.isEmpty()) {
        return recordsFrom(
            database.execute(QStringLiteral("SELECT %1 FROM %2").arg(selectList(), table) + order));
    }
    const QString pattern = LibrarySearchText::containsPattern(foldedQuery);
    const std::optional<QString> trigrams = LibrarySearchText::trigramMatchExpression(foldedQuery);
    if (!trigrams) {
        return recordsFrom(
            database.execute(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIKE ? ESCAPE '\\'")
                                     .arg(selectList(), table, folded) +
                                 order,
                             {pattern}));
    }
    // The trigram index narrows the rows to those holding every trigram of
    // the query; LIKE then decides exactly.
    return recordsFrom(database.execute(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowKey IN (SELECT rowid FROM %4 WHERE %4 MATCH ?) "
                       "AND %3 LIKE ? ESCAPE '\\'")
                .arg(selectList(), table, folded, searchIndex) +
            order,
        {*trigrams, pattern}));
}

std::optional<TranscriptionRecord> fetchOne(const SqliteDatabase& database, const QUuid& id) {
    const QList<TranscriptionRecord> records = recordsFrom(database.execute(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ? LIMIT 1").arg(selectList(), table),
        {uuidValue(id)}));
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

} // namespace velmora::TranscriptionRecordTable
