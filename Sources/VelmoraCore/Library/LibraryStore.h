#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Library/LibraryRecordForm.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/NewestTranscriptionRecords.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/TranscriptionRecordList.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class FileOperations;

// The library's one database: transcription records and meeting records in
// the layout of VelmoraSchemaV1, in "VelmoraHistory.store" (write-ahead-log
// mode) or, in recovery mode, in memory. The library manager opens it once;
// the meeting store works on the same instance. Every write is one
// transaction; every failure throws PlatformError and leaves the stored
// data as it was. Main thread only.
class LibraryStore : public std::enable_shared_from_this<LibraryStore> {
public:
    struct Opening {
        std::shared_ptr<LibraryStore> store;
        // Every transcription record in the listing form, newest first, as
        // listed while the store was checked; read from the store when
        // needed.
        TranscriptionRecordList records;
    };

    // Checks the saved store (see LibraryStoreProbe), then opens it for
    // writing and brings it to the current layout. The folder is created
    // when missing (through fileOperations); a missing file becomes a new,
    // empty store. A store that fails the check is left untouched and the
    // failure thrown.
    static Opening openPersistent(const std::filesystem::path& file,
                                  const FileOperations& fileOperations);
    // An empty store that lives in memory for as long as this object.
    static std::shared_ptr<LibraryStore> openInMemory();

    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    bool isInMemory() const { return isInMemory_; }
    // Closes the saved file without another write to it and works from now
    // on on a new, empty store in memory, like openInMemory()'s; everyone
    // holding this store follows. For a saved store whose writes fail.
    void switchToMemory();

    // With the timed segments its engine gave, when any (see
    // TranscriptionSegmentTable), in the same transaction.
    void insertRecord(const TranscriptionRecord& record,
                      const QList<TranscriptionSegment>& segments = {});
    // Rewrites the stored record with record.id.
    void updateRecord(const TranscriptionRecord& record);
    // Deletes all of them, or none when one fails.
    void deleteRecords(const QList<QUuid>& ids);
    // Newest first; narrowed to texts containing query (case and accents
    // ignored) when it is not empty.
    QList<TranscriptionRecord>
    fetchRecords(const QString& query, LibraryRecordForm form = LibraryRecordForm::complete) const;
    // The start of fetchRecords(query, form), found among the newest
    // scannedRows records only, so it is quick for any query; at most limit
    // records.
    NewestTranscriptionRecords fetchNewestRecords(const QString& query, int scannedRows, int limit,
                                                  LibraryRecordForm form) const;
    // fetchRecords(query, form) to be run on another thread, through
    // read-only connections of its own, while this store goes on being used;
    // a requested stop ends it early with part of the records. A write made
    // meanwhile may or may not be seen. None for a store in memory, which
    // other connections cannot read.
    using DetachedFetch = std::function<QList<TranscriptionRecord>(const std::stop_token&)>;
    DetachedFetch detachedFetch(const QString& query, LibraryRecordForm form) const;
    // The list of fetchRecords(query, LibraryRecordForm::listing): its
    // entries read now, the records read from this store when needed.
    TranscriptionRecordList fetchList(const QString& query) const;
    // The entries of that list to be read on another thread, as
    // detachedFetch(); none for a store in memory.
    using DetachedListFetch =
        std::function<QList<TranscriptionRecordListEntry>(const std::stop_token&)>;
    DetachedListFetch detachedListFetch(const QString& query) const;
    // A list of these entries (or records, in the listing form), reading
    // the records from this store when needed.
    TranscriptionRecordList listOf(QList<TranscriptionRecordListEntry> entries) const;
    TranscriptionRecordList listOf(const QList<TranscriptionRecord>& records) const;
    std::optional<TranscriptionRecord> record(const QUuid& id) const;
    // The stored segments of each of these records; those without left out.
    QHash<QUuid, QList<TranscriptionSegment>> segments(const QSet<QUuid>& recordIDs) const;
    // The listing form of the records with these ids, in any order; those
    // not stored left out.
    QList<TranscriptionRecord> listedRecords(const QList<QUuid>& ids) const;

    void insertMeeting(const MeetingCaptureRecord& meeting);
    // Rewrites each stored meeting with the same id, all or none.
    void updateMeetings(const QList<MeetingCaptureRecord>& meetings);
    void deleteMeeting(const QUuid& id);
    // Newest first; narrowed to searchable texts containing query (case and
    // accents ignored) when it is not empty.
    QList<MeetingCaptureRecord> fetchMeetings(const QString& query) const;
    std::optional<MeetingCaptureRecord> meeting(const QUuid& id) const;

private:
    // openReader opens another read-only connection to the store's file;
    // empty for a store in memory.
    LibraryStore(SqliteDatabase database, std::function<SqliteDatabase()> openReader);

    SqliteDatabase database_;
    // Large fetches read in parallel through extra connections. The store is
    // used on one thread, which also does every write, so nothing writes
    // while a fetch runs.
    std::function<SqliteDatabase()> openReader_;
    bool isInMemory_;
};

} // namespace velmora
