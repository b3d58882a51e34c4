/*
 * Holds the library's one SQLite connection and hands each operation to the table functions, with
 * writes wrapped in transactions. openReader_ separates the two kinds of store: set for a file,
 * where it lets fetches open further connections, and empty in memory, where detached fetches are
 * not offered. Lists made here keep the store alive and read their records through it later, so
 * the store has to be owned by a shared_ptr.
 */
#include "LibraryStore.h"

#include "VelmoraCore/Library/LibraryStoreProbe.h"
#include "VelmoraCore/Library/MeetingCaptureRecordTable.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Library/TranscriptionSegmentTable.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

namespace {

void configure(const SqliteDatabase& database) {
    // In write-ahead-log mode a committed record survives a crash of the
    // program at once, and the store stays consistent through a power loss
    // (which may lose the last commits); commits need no disk flush of their
    // own. Temporary sort data stays in memory, never in other folders.
    database.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    database.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

// A database in memory starts without tables, so the migration has to run before any record
// operation can use it.
SqliteDatabase emptyInMemory() {
    SqliteDatabase database = SqliteDatabase::openInMemory();
    configure(database);
    VelmoraMigrationPlan::migrate(database);
    return database;
}

} // namespace

// isInMemory_ is worked out from the member openReader_, not from the parameter, which has been
// moved from by then. This relies on openReader_ being declared before isInMemory_.
LibraryStore::LibraryStore(SqliteDatabase database, std::function<SqliteDatabase()> openReader)
    : database_(std::move(database))
    , openReader_(std::move(openReader))
    , isInMemory_(!openReader_) {}

LibraryStore::Opening LibraryStore::openPersistent(const std::filesystem::path& file,
                                                   const FileOperations& fileOperations) {
    // The check comes before the folder is created and the file opened for writing, so a store
    // that fails it is left as it was.
    LibraryStoreProbe::Result checked = LibraryStoreProbe::probe(file);
    fileOperations.createDirectory(file.parent_path());
    SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file.string()));
    configure(database);
    VelmoraMigrationPlan::migrate(database);
    const QString path = QString::fromStdString(file.string());
    // The constructor is private, out of reach of std::make_shared, hence the plain new. The
    // reader captures its own copy of the path because it is called long after this function
    // returns.
    std::shared_ptr<LibraryStore> store(new LibraryStore(
        std::move(database), [path] { return SqliteDatabase::openFileReadOnly(path); }));
    // The probe listed its entries before the migration ran. They are kept only when the store
    // already had the current version; otherwise the list is read again from the migrated tables.
    if (checked.storeVersion != VelmoraMigrationPlan::currentStoreVersion) {
        checked.entries = TranscriptionRecordTable::fetchListEntries(store->database_, QString(),
                                                                     store->openReader_);
    }
    // The list is made before the store is moved into the result, as the pointer is empty
    // afterwards.
    TranscriptionRecordList records = store->listOf(std::move(checked.entries));
    return Opening{std::move(store), std::move(records)};
}

std::shared_ptr<LibraryStore> LibraryStore::openInMemory() {
    return std::shared_ptr<LibraryStore>(new LibraryStore(emptyInMemory(), {}));
}

void LibraryStore::switchToMemory() {
    // The replacement is built completely first: if that throws, the store still has its old
    // connection and reader. Calling this on a store already in memory also replaces it with an
    // empty one.
    SqliteDatabase memory = emptyInMemory();
    if (!isInMemory_) {
        try {
            // Whatever was committed stays in the "-wal" file beside the
            // saved one, where a backup copies it.
            database_.keepWriteAheadLogOnClose();
        } catch (const PlatformError&) {
            // The connection then checkpoints as it closes, as after any run.
        }
    }
    // The request to keep the log has to come before this assignment, which gives up the old
    // connection. Detached fetches handed out earlier hold their own copy of the reader and go on
    // reading the saved file.
    database_ = std::move(memory);
    openReader_ = {};
    isInMemory_ = true;
}

void LibraryStore::insertRecord(const TranscriptionRecord& record,
                                const QList<TranscriptionSegment>& segments) {
    // Record and segments share one transaction, so a failure while storing the segments also
    // undoes the record.
    database_.inTransaction([&] {
        TranscriptionRecordTable::insert(database_, record);
        TranscriptionSegmentTable::insert(database_, record.id, segments);
    });
}

void LibraryStore::updateRecord(const TranscriptionRecord& record) {
    database_.inTransaction([&] { TranscriptionRecordTable::update(database_, record); });
}

void LibraryStore::deleteRecords(const QList<QUuid>& ids) {
    // One transaction spans the whole loop: if the third id fails, the first two deletions are
    // rolled back as well.
    database_.inTransaction([&] {
        for (const QUuid& id : ids) {
            TranscriptionRecordTable::remove(database_, id);
        }
    });
}

QList<TranscriptionRecord> LibraryStore::fetchRecords(const QString& query,
                                                      LibraryRecordForm form) const {
    return TranscriptionRecordTable::fetch(database_, query, openReader_, form);
}

NewestTranscriptionRecords LibraryStore::fetchNewestRecords(const QString& query, int scannedRows,
                                                            int limit,
                                                            LibraryRecordForm form) const {
    // No reader is passed on: this scan is bounded by scannedRows and runs on the store's own
    // connection.
    return TranscriptionRecordTable::fetchNewest(database_, query, scannedRows, limit, form);
}

LibraryStore::DetachedFetch LibraryStore::detachedFetch(const QString& query,
                                                        LibraryRecordForm form) const {
    // The empty function returned here must be tested before it is called, since calling an empty
    // std::function throws.
    if (!openReader_) {
        return {};
    }
    // The closure copies the reader, the query and the form but not this, so it never touches the
    // store's connection and may outlive the store.
    return [openReader = openReader_, query, form](const std::stop_token& stop) {
        // Every connection is opened on the thread that uses it.
        const SqliteDatabase database = openReader();
        return TranscriptionRecordTable::fetch(database, query, openReader, form, stop);
    };
}

TranscriptionRecordList LibraryStore::fetchList(const QString& query) const {
    return listOf(TranscriptionRecordTable::fetchListEntries(database_, query, openReader_));
}

LibraryStore::DetachedListFetch LibraryStore::detachedListFetch(const QString& query) const {
    if (!openReader_) {
        return {};
    }
    // Only entries come back from the other thread. Turning them into a list with listOf() ties
    // them to this store, which is used on the main thread.
    return [openReader = openReader_, query](const std::stop_token& stop) {
        // Every connection is opened on the thread that uses it.
        const SqliteDatabase database = openReader();
        return TranscriptionRecordTable::fetchListEntries(database, query, openReader, stop);
    };
}

namespace {

// The captured pointer keeps the store alive for as long as a list holds this function. Ids are
// looked up in whatever database the store has at that moment, so after switchToMemory() an older
// list no longer finds records that are only in the file.
TranscriptionRecordList::ReadListed readListedFrom(std::shared_ptr<const LibraryStore> store) {
    return [store = std::move(store)](const QList<QUuid>& ids) {
        return store->listedRecords(ids);
    };
}

} // namespace

TranscriptionRecordList LibraryStore::listOf(QList<TranscriptionRecordListEntry> entries) const {
    // shared_from_this() throws std::bad_weak_ptr unless a shared_ptr already owns the store,
    // which both opening functions see to.
    return TranscriptionRecordList(std::move(entries), readListedFrom(shared_from_this()));
}

TranscriptionRecordList LibraryStore::listOf(const QList<TranscriptionRecord>& records) const {
    return TranscriptionRecordList(records, readListedFrom(shared_from_this()));
}

QList<TranscriptionRecord> LibraryStore::listedRecords(const QList<QUuid>& ids) const {
    return TranscriptionRecordTable::fetchListed(database_, ids);
}

std::optional<TranscriptionRecord> LibraryStore::record(const QUuid& id) const {
    return TranscriptionRecordTable::fetchOne(database_, id);
}

QHash<QUuid, QList<TranscriptionSegment>>
LibraryStore::segments(const QSet<QUuid>& recordIDs) const {
    return TranscriptionSegmentTable::fetch(database_, recordIDs);
}

void LibraryStore::insertMeeting(const MeetingCaptureRecord& meeting) {
    database_.inTransaction([&] { MeetingCaptureRecordTable::insert(database_, meeting); });
}

void LibraryStore::updateMeetings(const QList<MeetingCaptureRecord>& meetings) {
    // The meetings are rewritten in one transaction, so a failure partway leaves every one of them
    // with its earlier contents.
    database_.inTransaction([&] {
        for (const MeetingCaptureRecord& meeting : meetings) {
            MeetingCaptureRecordTable::update(database_, meeting);
        }
    });
}

void LibraryStore::deleteMeeting(const QUuid& id) {
    database_.inTransaction([&] { MeetingCaptureRecordTable::remove(database_, id); });
}

QList<MeetingCaptureRecord> LibraryStore::fetchMeetings(const QString& query) const {
    return MeetingCaptureRecordTable::fetch(database_, query);
}

std::optional<MeetingCaptureRecord> LibraryStore::meeting(const QUuid& id) const {
    return MeetingCaptureRecordTable::fetchOne(database_, id);
}

} // namespace velmora
