/*
 * Brings a library store up to the current version and says which columns its tables should then
 * have. migrate reads the version number kept in the database and runs each missing step from
 * steps(), a list of SQL statements per version. Version 1 and expectedColumns read the same
 * schema metadata, so a changed attribute alters both at once, while an existing store changes
 * only through a new step. Later steps add indexes and triggers to tables version 1 creates, so
 * their order matters.
 */
#include "VelmoraMigrationPlan.h"

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

namespace velmora::VelmoraMigrationPlan {

namespace {

QString sqlType(SchemaAttributeType type) {
    // SQLite has no uuid, date or boolean storage class, so these are kept as text, real and
    // integer.
    switch (type) {
    case SchemaAttributeType::uuid:
    case SchemaAttributeType::string:
        return QStringLiteral("TEXT");
    case SchemaAttributeType::float64:
    case SchemaAttributeType::date:
        return QStringLiteral("REAL");
    case SchemaAttributeType::integer64:
    case SchemaAttributeType::boolean:
        return QStringLiteral("INTEGER");
    case SchemaAttributeType::bytes:
        return QStringLiteral("BLOB");
    }
    Q_UNREACHABLE();
    return {};
}

// A default written as an SQL literal: text in quotes (quotes doubled),
// bytes in hexadecimal. The defaults are the schema's own constants.
QString sqlLiteral(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    }
    QString text = value.toString();
    // Doubling comes before the outer quotes are added, or they would be doubled too: it's becomes
    // 'it''s'.
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString columnDefinition(const SchemaAttribute& attribute) {
    QString definition = attribute.name + u' ' + sqlType(attribute.type);
    if (!attribute.isOptional) {
        definition += QStringLiteral(" NOT NULL");
    }
    if (attribute.defaultValue) {
        definition += QStringLiteral(" DEFAULT ") + sqlLiteral(*attribute.defaultValue);
    }
    return definition;
}

QString createTable(const QString& table, const QList<SchemaAttribute>& attributes,
                    const QString& foldedColumn, const QString& foldedDefault) {
    // An INTEGER PRIMARY KEY is SQLite's own rowid under another name, which lets the search index
    // refer to rows by rowKey.
    QStringList columns{QStringLiteral("rowKey INTEGER PRIMARY KEY")};
    for (const SchemaAttribute& attribute : attributes) {
        columns.append(columnDefinition(attribute));
    }
    // Without a default, as for the transcription records, each insert has to supply the folded
    // text; the meetings' default lets an insert leave it out.
    columns.append(foldedColumn + QStringLiteral(" TEXT NOT NULL") + foldedDefault);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

// A trigram index over a table's folded text (its own row keys as rowids,
// the text read from the table itself), kept in step by triggers. Only the
// folded copy is indexed, so a query folded the same way finds what a scan
// of that copy finds.
QStringList searchIndexStatements(const QString& table, const QString& index,
                                  const QString& folded) {
    // The index holds no copy of the text, so removing an entry needs the special 'delete' insert
    // with exactly the old folded text, and an update deletes the old entry before it adds the new
    // one. An update that leaves the folded text as it was skips the index. Trigrams need three
    // characters, so a shorter full-text query matches nothing.
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', "
                       "content_rowid='rowKey', tokenize='trigram', detail='none')")
            .arg(index, folded, table),
        QStringLiteral("CREATE TRIGGER %1_afterInsert AFTER INSERT ON %1 BEGIN "
                       "INSERT INTO %2 (rowid, %3) VALUES (new.rowKey, new.%3); END")
            .arg(table, index, folded),
        QStringLiteral("CREATE TRIGGER %1_afterDelete AFTER DELETE ON %1 BEGIN "
                       "INSERT INTO %2 (%2, rowid, %3) VALUES ('delete', old.rowKey, old.%3); END")
            .arg(table, index, folded),
        QStringLiteral("CREATE TRIGGER %1_afterTextUpdate AFTER UPDATE OF %3 ON %1 "
                       "WHEN old.%3 IS NOT new.%3 BEGIN "
                       "INSERT INTO %2 (%2, rowid, %3) VALUES ('delete', old.rowKey, old.%3); "
                       "INSERT INTO %2 (rowid, %3) VALUES (new.rowKey, new.%3); END")
            .arg(table, index, folded),
    };
}

// Version 1: both tables, their look-up and sort indexes, and the search
// index of the transcription records.
QStringList version1Statements() {
    const QString records = QLatin1String(transcriptionRecordTable);
    const QString folded = QLatin1String(transcriptionFoldedTextColumn);
    const QString meetings = QLatin1String(meetingRecordTable);
    // The index on id is not unique, so the table accepts two rows with one id. The createdAt
    // index includes rowKey to settle equal dates.
    QStringList statements{
        createTable(records, TranscriptionRecord::schemaMetadata(), folded, {}),
        QStringLiteral("CREATE INDEX %1_id ON %1 (id)").arg(records),
        QStringLiteral("CREATE INDEX %1_createdAt ON %1 (createdAt, rowKey)").arg(records),
    };
    statements += searchIndexStatements(records, QLatin1String(transcriptionSearchIndex), folded);
    statements += {
        createTable(meetings, MeetingCaptureRecord::schemaMetadata(),
                    QLatin1String(meetingFoldedTextColumn), QStringLiteral(" DEFAULT ''")),
        QStringLiteral("CREATE INDEX %1_id ON %1 (id)").arg(meetings),
        QStringLiteral("CREATE INDEX %1_createdAt ON %1 (createdAt, rowKey)").arg(meetings),
    };
    return statements;
}

// Version 2: the search index of the meeting records, filled from the
// meetings already stored.
QStringList version2Statements() {
    const QString index = QLatin1String(meetingSearchIndex);
    QStringList statements = searchIndexStatements(QLatin1String(meetingRecordTable), index,
                                                   QLatin1String(meetingFoldedTextColumn));
    // The triggers see only later changes, so the rows already stored are read in by a rebuild,
    // which has to follow the index's creation.
    statements.append(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(index));
    return statements;
}

// Version 3: the table of the records' timed segments, emptied of a
// record's segments when the record is deleted.
QStringList version3Statements() {
    const QString segments = QLatin1String(transcriptionSegmentTable);
    const QString records = QLatin1String(transcriptionRecordTable);
    // WITHOUT ROWID stores rows in primary key order, so a record's segments lie together by
    // position. The trigger needs a name of its own because the records table already has an
    // afterDelete one for the search index.
    return {
        QStringLiteral("CREATE TABLE %1 (recordID TEXT NOT NULL, position INTEGER NOT NULL, "
                       "startTime REAL NOT NULL, endTime REAL NOT NULL, text TEXT NOT NULL, "
                       "PRIMARY KEY (recordID, position)) WITHOUT ROWID")
            .arg(segments),
        QStringLiteral("CREATE TRIGGER %1_afterDeleteSegments AFTER DELETE ON %1 BEGIN "
                       "DELETE FROM %2 WHERE recordID = old.id; END")
            .arg(records, segments),
    };
}

// The step from version n to n + 1 is steps()[n].
const QList<QStringList>& steps() {
    // The list needs an entry for each version up to currentStoreVersion, as migrate indexes it by
    // step. A store does not repeat a step it has passed, so an edit to an old step misses
    // existing stores.
    static const QList<QStringList> all{version1Statements(), version2Statements(),
                                        version3Statements()};
    return all;
}

QStringList columnsOf(const QList<SchemaAttribute>& attributes, const QString& foldedColumn) {
    // The order follows createTable: rowKey, the attributes, then the folded text.
    QStringList columns{QStringLiteral("rowKey")};
    for (const SchemaAttribute& attribute : attributes) {
        columns.append(attribute.name);
    }
    columns.append(foldedColumn);
    return columns;
}

} // namespace

QList<VelmoraSchemaV1::SchemaVersion> schemas() {
    return {VelmoraSchemaV1::versionIdentifier()};
}

QList<MigrationStage> stages() {
    return {};
}

QStringList expectedColumns(const QString& table) {
    if (table == QLatin1String(transcriptionRecordTable)) {
        return columnsOf(TranscriptionRecord::schemaMetadata(),
                         QLatin1String(transcriptionFoldedTextColumn));
    }
    if (table == QLatin1String(meetingRecordTable)) {
        return columnsOf(MeetingCaptureRecord::schemaMetadata(),
                         QLatin1String(meetingFoldedTextColumn));
    }
    if (table == QLatin1String(transcriptionSegmentTable)) {
        // Written out by hand, so it has to follow version3Statements; this table has no rowKey.
        return {QStringLiteral("recordID"), QStringLiteral("position"), QStringLiteral("startTime"),
                QStringLiteral("endTime"), QStringLiteral("text")};
    }
    return {};
}

void migrate(SqliteDatabase& database) {
    const int version = database.userVersion();
    if (version > currentStoreVersion) {
        throw PlatformError(
            QStringLiteral("LibraryStore"), version,
            QStringLiteral("The saved Library was written by a newer version of the app "
                           "(store version %1)")
                .arg(version));
    }
    // With currentStoreVersion at 3, a store at version 1 runs steps()[1] and steps()[2]; one
    // already at 3 runs nothing.
    for (int step = version; step < currentStoreVersion; ++step) {
        // Each step shares one transaction with its new version number, so a failure leaves the
        // store at the last finished step and the next call goes on from there.
        database.inTransaction([&database, step] {
            for (const QString& statement : steps().at(step)) {
                database.execute(statement);
            }
            database.setUserVersion(step + 1);
        });
    }
}

} // namespace velmora::VelmoraMigrationPlan
