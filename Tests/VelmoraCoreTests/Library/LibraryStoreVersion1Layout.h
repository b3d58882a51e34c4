/*
 * Holds the SQL for two record tables, their indexes and one full-text index, and runs it to build
 * a test library in an older layout. The create function walks the statement list in order inside
 * one transaction and then stamps the file with version 1. The order matters, because each index
 * and trigger names a table that an earlier statement has to have created. Three triggers are what
 * keep the full-text index in step with its table, so test rows can be written with plain SQL.
 */
#pragma once

#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QStringList>

namespace velmora::test {

// The statements with which the first released layout (store version 1)
// created a library store, written out as that version wrote them, so a
// library file of that version can be made whatever the current layout
// becomes.
inline const QStringList& libraryStoreVersion1Layout() {
    // The search index uses TranscriptionRecord as external content, so FTS5 keeps no copy of the
    // text and does not follow the table by itself. Its 'delete' command must be given exactly the
    // text that was indexed, which is why the triggers pass old.textFolded and why an update
    // removes the old entry before adding the new one. The WHEN clause skips updates that leave
    // textFolded as it was. rowKey is an INTEGER PRIMARY KEY and so an alias of the rowid, which
    // lets content_rowid point at it.
    static const QStringList statements{
        QStringLiteral(
            "CREATE TABLE TranscriptionRecord (rowKey INTEGER PRIMARY KEY, id TEXT NOT NULL, "
            "text TEXT NOT NULL, rawText TEXT, language TEXT, duration REAL NOT NULL, "
            "createdAt REAL NOT NULL, backend TEXT NOT NULL, modelName TEXT, "
            "audioFileIdentifier TEXT, qualityStateRawValue TEXT, derivedFromRecordID TEXT, "
            "revisionSummary TEXT, wordCount INTEGER NOT NULL, characterCount INTEGER NOT NULL, "
            "isFavorite INTEGER NOT NULL, modeName TEXT, isAIEnhanced INTEGER NOT NULL, "
            "textFolded TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX TranscriptionRecord_id ON TranscriptionRecord (id)"),
        QStringLiteral("CREATE INDEX TranscriptionRecord_createdAt ON TranscriptionRecord "
                       "(createdAt, rowKey)"),
        QStringLiteral("CREATE VIRTUAL TABLE TranscriptionRecordSearchIndex USING "
                       "fts5(textFolded, content='TranscriptionRecord', content_rowid='rowKey', "
                       "tokenize='trigram', detail='none')"),
        QStringLiteral("CREATE TRIGGER TranscriptionRecord_afterInsert AFTER INSERT ON "
                       "TranscriptionRecord BEGIN INSERT INTO TranscriptionRecordSearchIndex "
                       "(rowid, textFolded) VALUES (new.rowKey, new.textFolded); END"),
        QStringLiteral("CREATE TRIGGER TranscriptionRecord_afterDelete AFTER DELETE ON "
                       "TranscriptionRecord BEGIN INSERT INTO TranscriptionRecordSearchIndex "
                       "(TranscriptionRecordSearchIndex, rowid, textFolded) VALUES ('delete', "
                       "old.rowKey, old.textFolded); END"),
        QStringLiteral("CREATE TRIGGER TranscriptionRecord_afterTextUpdate AFTER UPDATE OF "
                       "textFolded ON TranscriptionRecord WHEN old.textFolded IS NOT "
                       "new.textFolded BEGIN INSERT INTO TranscriptionRecordSearchIndex "
                       "(TranscriptionRecordSearchIndex, rowid, textFolded) VALUES ('delete', "
                       "old.rowKey, old.textFolded); INSERT INTO TranscriptionRecordSearchIndex "
                       "(rowid, textFolded) VALUES (new.rowKey, new.textFolded); END"),
        QStringLiteral(
            "CREATE TABLE MeetingCaptureRecord (rowKey INTEGER PRIMARY KEY, id TEXT NOT NULL, "
            "title TEXT NOT NULL, createdAt REAL NOT NULL, startedAt REAL, endedAt REAL, "
            "statusRawValue TEXT NOT NULL, failureReason TEXT, "
            "sourceConfiguration TEXT NOT NULL DEFAULT '', "
            "assetsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "transcriptArtifactsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "summaryArtifactsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "transcriptRecordIDsStorage BLOB NOT NULL DEFAULT X'5b5d', templateIdString TEXT, "
            "participantsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "actionItemsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "topicsStorage BLOB NOT NULL DEFAULT X'5b5d', "
            "searchableText TEXT NOT NULL DEFAULT '', "
            "searchableTextFolded TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX MeetingCaptureRecord_id ON MeetingCaptureRecord (id)"),
        QStringLiteral("CREATE INDEX MeetingCaptureRecord_createdAt ON MeetingCaptureRecord "
                       "(createdAt, rowKey)"),
    };
    // The list is built on the first call and shared by later ones, so the reference stays valid
    // until the program ends.
    return statements;
}

// An empty library store of version 1 in database.
inline void createLibraryStoreVersion1(SqliteDatabase& database) {
    // The database must not hold these tables yet: the statements have no IF NOT EXISTS, so SQLite
    // rejects a second run on the same file.
    database.inTransaction([&database] {
        for (const QString& statement : libraryStoreVersion1Layout()) {
            database.execute(statement);
        }
        // SQLite keeps this number in the database file itself, where a reader can tell the layout
        // without looking at the tables.
        database.setUserVersion(1);
    });
}

} // namespace velmora::test
