#pragma once

#include "VelmoraCore/Library/LibraryRecordForm.h"
#include "VelmoraCore/Library/NewestTranscriptionRecords.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/TranscriptionRecordListEntry.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {
class SqliteDatabase;
} // namespace velmora

// The statements on the transcription records table. Each keeps the folded
// copy of the record's text beside it. Every value is bound; failures throw
// PlatformError.
namespace velmora::TranscriptionRecordTable {

void insert(const SqliteDatabase& database, const TranscriptionRecord& record);
// Rewrites the stored row of record.id.
void update(const SqliteDatabase& database, const TranscriptionRecord& record);
void remove(const SqliteDatabase& database, const QUuid& id);

// Every record, newest createdAt first (the later insert first among equal
// times), narrowed to those whose text contains query (case and accents
// ignored) when the query is not empty. With openReader, a large table is
// read in row-key ranges at once: the first by database on this thread, the
// others by connections openReader opens on threads of their own. Only
// while nothing else writes the store, or the ranges could see different
// states (the app's store writes through one connection, on the thread that
// fetches). A requested stop ends the reading early with part of the
// records, for a caller that no longer wants them.
QList<TranscriptionRecord> fetch(const SqliteDatabase& database, const QString& query,
                                 const std::function<SqliteDatabase()>& openReader = {},
                                 LibraryRecordForm form = LibraryRecordForm::complete,
                                 const std::stop_token& stop = {});

// The list entries of fetch(database, query, openReader, form, stop), in
// its order: only a few columns of each row are read.
QList<TranscriptionRecordListEntry>
fetchListEntries(const SqliteDatabase& database, const QString& query,
                 const std::function<SqliteDatabase()>& openReader = {},
                 const std::stop_token& stop = {});
// The listing form of the records with these ids, in any order; ids the
// table does not hold are left out.
QList<TranscriptionRecord> fetchListed(const SqliteDatabase& database, const QList<QUuid>& ids);

// The first matches of fetch(database, query) among the newest
// scannedRows records, at most limit of them: quick whatever the query, as
// only those rows are read. Complete when fewer than limit matched and the
// table holds no more than scannedRows records.
NewestTranscriptionRecords fetchNewest(const SqliteDatabase& database, const QString& query,
                                       int scannedRows, int limit,
                                       LibraryRecordForm form = LibraryRecordForm::complete);
std::optional<TranscriptionRecord> fetchOne(const SqliteDatabase& database, const QUuid& id);

} // namespace velmora::TranscriptionRecordTable
