/*
 * Keeps a list of transcription records in memory in step with a library store and the current
 * search. A fetch shows the newest matches at once and has a worker thread read the whole list,
 * which is delivered back through a queued call and accepted only if its generation is still
 * current. Changes go through save() first and touch the list only after the write succeeded. A
 * failed write, or a store that fails to open, moves the manager to an in-memory store, and repair
 * is offered only in that mode. The totals and the audio lookup work from the same list, with the
 * store behind it.
 */
#include "TranscriptionHistoryManager.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Data/DataManagementSupportBackup.h"
#include "VelmoraCore/Library/Data/HistoryPersistenceRepairError.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Library/LibrarySearchText.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(historyLog, "com.dantrel.History")

namespace fs = std::filesystem;

// A fetch lists at once the matches among this many newest records, at most
// firstRecordsListed of them: a few screens of rows, found in a few
// milliseconds however large the library and whatever the query.
constexpr int firstRecordsScanned = 2048;
constexpr int firstRecordsListed = 200;
// Up to this many abbreviated records are completed one by one; more read
// the whole list once.
constexpr qsizetype recordsCompletedOneByOne = 64;
// A replaced list of more records than this is freed on another thread:
// freeing tens of thousands of entries takes milliseconds a search's first
// rows would wait for.
constexpr qsizetype listsFreedBehindFrom = 1024;

void logFetchFailure(const QString& description) {
    qCCritical(historyLog).noquote()
        << QStringLiteral("Failed to fetch records: %1").arg(description);
}

// A PlatformError is asked for its own description; other exceptions give what(), read as UTF-8.
QString descriptionOf(const std::exception& error) {
    if (const auto* platformError = dynamic_cast<const PlatformError*>(&error)) {
        return platformError->description();
    }
    return QString::fromUtf8(error.what());
}

void logEnteringRecovery(const QString& description) {
    qCCritical(historyLog).noquote()
        << QStringLiteral("Persistent store failed: %1 — entering temporary recovery mode")
               .arg(description);
}

// qFatal ends the process, so callers may rely on a usable store after their try block: with
// neither a file nor memory to write to there is nothing to fall back on.
[[noreturn]] void stopWithoutInMemoryStore(const std::exception& error) {
    qFatal("%s could not initialize its in-memory history store: %s",
           qUtf8Printable(AppBranding::displayName), qUtf8Printable(descriptionOf(error)));
}

// The file of an audio identifier that is a file URL (an imported file the
// user owns), or none for the name of a retained recording.
std::optional<fs::path> directFileURL(const QString& identifier) {
    const QUrl url(identifier);
    if (!url.isValid() || url.scheme() != QLatin1String("file")) {
        return std::nullopt;
    }
    return fs::path(url.toLocalFile().toStdString());
}

} // namespace

TranscriptionHistoryManager& TranscriptionHistoryManager::shared() {
    return RootInstance<TranscriptionHistoryManager>::installed("TranscriptionHistoryManager");
}

TranscriptionHistoryManager::TranscriptionHistoryManager(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , retainedRecordingStore_(std::move(dependencies.retainedRecordingStore))
    , dataLocations_(std::move(dependencies.dataLocations))
    , clock_(dependencies.clock)
    , fileOperations_(givenHandle(std::move(dependencies.fileOperations),
                                  "TranscriptionHistoryManager", "file operations"))
    , learnCorrection_(std::move(dependencies.learnCorrection))
    , now_(std::move(dependencies.now))
    , store_(std::move(dependencies.store)) {
    if (!now_) {
        now_ = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
    // A store handed in is used as it is: the bootstrap is not consulted and no recovery mode is
    // entered here, as fetchRecords() logs its own failures.
    if (store_) {
        fetchRecords();
        return;
    }
    open(dependencies.persistentStoreBootstrap);
}

TranscriptionHistoryManager::~TranscriptionHistoryManager() {
    // A reading behind stops at its next row; none may outlive the manager
    // it reports to.
    fetchBehindStop_.request_stop();
    // The list also holds superseded readings, whose stop was requested when they were replaced,
    // and the tasks that free old lists. Waiting for all of them keeps their captured pointer to
    // this manager valid while they run.
    for (QFuture<void>& fetch : fetchesBehind_) {
        fetch.waitForFinished();
    }
}

// Tries the saved library first, through the bootstrap if one was given, and falls back to an
// empty in-memory store on an exception. Either way store_ is set when this returns, which the
// other methods depend on without checking.
void TranscriptionHistoryManager::open(const PersistentStoreBootstrap& bootstrap) {
    try {
        if (bootstrap) {
            store_ = bootstrap();
            // A bootstrap may report failure by returning null as well as by throwing; the throw
            // here brings both to the same recovery path below.
            if (!store_) {
                throw PlatformError(QStringLiteral("LibraryStore"), 0,
                                    QStringLiteral("The saved Library could not be opened"));
            }
            fetchRecords();
        } else {
            LibraryStore::Opening opening =
                LibraryStore::openPersistent(dataLocations_.historyStoreURL, *fileOperations_);
            store_ = std::move(opening.store);
            // Opening has already read the records, so no fetch follows. The null string marks
            // them as the result of the empty query: Qt compares null and empty strings as equal,
            // so a later fetch without a search can recognise the list as its own.
            records_ = std::move(opening.records);
            lastFetchedQuery_ = QString();
        }
        qCInfo(historyLog) << "TranscriptionHistory initialized successfully";
        return;
    } catch (const std::exception& error) {
        const QString description = persistenceErrorDescription(error);
        logEnteringRecovery(description);
        persistenceMode_ = HistoryPersistenceMode::temporaryRecovery(description);
    }
    try {
        store_ = LibraryStore::openInMemory();
    } catch (const std::exception& error) {
        stopWithoutInMemoryStore(error);
    }
    // With no last query set, fetchRecords() cannot mistake the list for an up-to-date one and
    // return early.
    records_ = TranscriptionRecordList();
    lastFetchedQuery_.reset();
    fetchRecords();
}

// Tries the platform description, then the trimmed what(), then a fixed text, so the message shown
// to the user in recovery mode is never blank.
QString TranscriptionHistoryManager::persistenceErrorDescription(const std::exception& error) {
    if (const auto* platformError = dynamic_cast<const PlatformError*>(&error)) {
        if (!platformError->description().trimmed().isEmpty()) {
            return platformError->description();
        }
    }
    const QString localized = QString::fromUtf8(error.what()).trimmed();
    return localized.isEmpty() ? QStringLiteral("Unknown persistent store error") : localized;
}

// The signal is sent only for a real change, but a fetch is scheduled every time. Going from "tea"
// to "tea " emits the signal, yet fetchRecords() trims both to the same query and keeps a list
// that has rows.
void TranscriptionHistoryManager::setSearchQuery(const QString& query) {
    const bool changed = query != searchQuery_;
    searchQuery_ = query;
    if (changed) {
        Q_EMIT searchQueryChanged();
    }
    scheduleFetchRecords();
}

void TranscriptionHistoryManager::scheduleFetchRecords() {
    // Each keystroke drops the fetch still waiting, so only the last query of a quick series is
    // read. Clearing the field skips the delay, and the cancelled fetch cannot run after it.
    searchTask_.cancel();
    if (searchQuery_.trimmed().isEmpty()) {
        fetchRecords();
        return;
    }
    searchTask_ = DelayedMainActorTask::schedule(
        clock_, ServiceInitialValues::TranscriptionHistoryManager::searchDebounceInterval,
        [this] { fetchRecords(); });
}

void TranscriptionHistoryManager::fetchRecords() {
    // The same query is not read again while its list has rows or is still being filled. A
    // complete but empty list is read again on each call.
    const QString query = searchQuery_.trimmed();
    // An empty list still being read is on its way too.
    if (lastFetchedQuery_ == query && (!records_.isEmpty() || !listComplete_)) {
        return;
    }
    // Set first, as the rest of the list is read for it; a failed fetch
    // sets it too.
    lastFetchedQuery_ = query;
    try {
        NewestTranscriptionRecords newest = store_->fetchNewestRecords(
            query, firstRecordsScanned, firstRecordsListed, LibraryRecordForm::listing);
        // Must come before the new rows are set: it raises the generation, so a delivery for an
        // earlier query that is already queued cannot overwrite them.
        supersedeFetchBehind();
        replaceList(store_->listOf(newest.records));
        // Set before the signal, so that listeners see rows and completeness that belong together.
        listComplete_ = newest.isComplete;
        Q_EMIT recordsChanged();
        if (!listComplete_) {
            fetchRestBehind(query);
        }
    } catch (const std::exception& error) {
        logFetchFailure(descriptionOf(error));
    }
}

// Swaps in the new list and disposes of the old one: up to 1024 entries are freed on return, from
// 1025 on a worker thread.
void TranscriptionHistoryManager::replaceList(TranscriptionRecordList records) {
    TranscriptionRecordList previous = std::exchange(records_, std::move(records));
    if (previous.size() <= listsFreedBehindFrom) {
        return;
    }
    // Freeing reads nothing from the store, which this manager keeps alive
    // until the freeing is done.
    fetchesBehind_.removeIf([](const QFuture<void>& done) { return done.isFinished(); });
    fetchesBehind_.append(QtConcurrent::run([previous = std::move(previous)]() mutable {
        // The list is moved out of the capture so that it is freed when this call ends, on the
        // worker thread; the lambda is mutable to allow the move.
        const TranscriptionRecordList freedHere = std::move(previous);
    }));
}

// Makes readings already started worthless in two ways: the stop request ends one still running,
// and the new generation rejects one that has finished but whose delivery is still queued. A fresh
// stop source is needed because a requested stop cannot be withdrawn.
void TranscriptionHistoryManager::supersedeFetchBehind() {
    fetchBehindStop_.request_stop();
    fetchBehindStop_ = std::stop_source();
    ++fetchGeneration_;
}

// Reads the whole list for the query on a worker thread. Callers supersede the earlier reading
// first, since the token and the generation captured here are the ones in force at this moment.
void TranscriptionHistoryManager::fetchRestBehind(const QString& query) {
    LibraryStore::DetachedListFetch fetch = store_->detachedListFetch(query);
    // A store that offers no detached reading has its list read at once on the calling thread
    // instead.
    if (!fetch) {
        completeList();
        return;
    }
    fetchesBehind_.removeIf([](const QFuture<void>& done) { return done.isFinished(); });
    fetchesBehind_.append(
        QtConcurrent::run([this, fetch = std::move(fetch), stop = fetchBehindStop_.get_token(),
                           generation = fetchGeneration_] {
            QList<TranscriptionRecordListEntry> entries;
            try {
                entries = fetch(stop);
            } catch (const std::exception& error) {
                logFetchFailure(descriptionOf(error));
                return;
            }
            // A stopped reading may have returned only part of the entries, so its result is not
            // delivered.
            if (stop.stop_requested()) {
                return;
            }
            // The manager waits for this reading before it goes, and drops a
            // delivery that arrives after it.
            QMetaObject::invokeMethod(
                this,
                [this, generation, entries = std::move(entries)]() mutable {
                    takeFetchedRest(generation, std::move(entries));
                },
                Qt::QueuedConnection);
        }));
}

void TranscriptionHistoryManager::takeFetchedRest(quint64 generation,
                                                  QList<TranscriptionRecordListEntry> entries) {
    // A reading started as generation 4 is dropped here if a newer fetch or a change to the
    // records has raised the number to 5 in the meantime.
    if (generation != fetchGeneration_) {
        return;
    }
    replaceList(store_->listOf(std::move(entries)));
    listComplete_ = true;
    Q_EMIT recordsChanged();
}

// Reads the rest of the list on the calling thread, for callers that cannot wait for the worker.
// On failure listComplete_ stays false, which is how deleteAll() learns of it.
void TranscriptionHistoryManager::completeList() {
    if (listComplete_) {
        return;
    }
    try {
        TranscriptionRecordList records = store_->fetchList(lastFetchedQuery_.value_or(QString()));
        // Only after the read succeeded: if it throws, the reading on the worker thread goes on
        // and can still complete the list.
        supersedeFetchBehind();
        replaceList(std::move(records));
        listComplete_ = true;
        Q_EMIT recordsChanged();
    } catch (const std::exception& error) {
        logFetchFailure(descriptionOf(error));
    }
}

// Called after each change to the store while the list is partial. A reading begun before the
// change may hold the old rows, and its delivery would undo what was just done to the list, so it
// is started again.
void TranscriptionHistoryManager::refetchRestAfterChange() {
    if (!listComplete_) {
        supersedeFetchBehind();
        fetchRestBehind(lastFetchedQuery_.value_or(QString()));
    }
}

std::optional<QList<TranscriptionRecord>>
TranscriptionHistoryManager::completeRecords(const QList<TranscriptionRecord>& listed) const {
    const qsizetype abbreviated =
        std::count_if(listed.begin(), listed.end(),
                      [](const TranscriptionRecord& record) { return record.isTextAbbreviated; });
    // Records that already hold their whole text need no reading and come back unchanged.
    if (abbreviated == 0) {
        return listed;
    }
    QHash<QUuid, TranscriptionRecord> complete;
    try {
        // 64 abbreviated records mean 64 single lookups; with 65 the complete records of the
        // list's query are read in one pass and picked by id.
        if (abbreviated <= recordsCompletedOneByOne) {
            for (const TranscriptionRecord& record : listed) {
                if (record.isTextAbbreviated) {
                    if (std::optional<TranscriptionRecord> stored = store_->record(record.id)) {
                        complete.insert(record.id, std::move(*stored));
                    }
                }
            }
        } else {
            for (TranscriptionRecord& stored : store_->fetchRecords(
                     lastFetchedQuery_.value_or(QString()), LibraryRecordForm::complete)) {
                complete.insert(stored.id, std::move(stored));
            }
        }
    } catch (const std::exception& error) {
        logFetchFailure(descriptionOf(error));
        // None stands for a failed read. A record that is merely gone from the store is left out
        // of the result instead.
        return std::nullopt;
    }
    QList<TranscriptionRecord> records;
    records.reserve(listed.size());
    // Walks the given records rather than the hash, which has no order, so the result keeps the
    // caller's order.
    for (const TranscriptionRecord& record : listed) {
        if (!record.isTextAbbreviated) {
            records.append(record);
        } else if (const auto stored = complete.constFind(record.id); stored != complete.cend()) {
            records.append(*stored);
        }
    }
    return records;
}

// Runs a write and turns an exception into false. The first failure outside recovery mode switches
// the store to memory, and the write is then repeated there if the caller asked for it.
bool TranscriptionHistoryManager::save(const std::function<void()>& write,
                                       AfterFailure afterFailure) {
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        qCCritical(historyLog).noquote()
            << QStringLiteral("Failed to save context: %1").arg(descriptionOf(error));
        // Already in memory, so there is no further store to move to. This check also ends the
        // recursion below: the repeated call finds recovery mode set and returns after one more
        // failure.
        if (persistenceMode_.isTemporaryRecovery()) {
            return false;
        }
        enterRecoveryMode(persistenceErrorDescription(error));
    }
    // Without the repeat the result is false even though the manager now has a working store: the
    // write was meant for the one that failed.
    return afterFailure == AfterFailure::repeatInRecoveryStore && save(write);
}

// Unlike open(), this keeps the store object and has it switch to memory. The list is emptied and
// fetched again because its rows came from the saved library.
void TranscriptionHistoryManager::enterRecoveryMode(const QString& description) {
    logEnteringRecovery(description);
    try {
        store_->switchToMemory();
    } catch (const std::exception& error) {
        stopWithoutInMemoryStore(error);
    }
    persistenceMode_ = HistoryPersistenceMode::temporaryRecovery(description);
    records_ = TranscriptionRecordList();
    lastFetchedQuery_.reset();
    fetchRecords();
    // Sent last, so that listeners find the mode, its message and the new list already in place.
    Q_EMIT persistenceModeChanged();
}

void TranscriptionHistoryManager::showInList(const TranscriptionRecord& record) {
    // Tested against the query the list was fetched for, not the text in the search field, which
    // may be ahead of it during the delay.
    if (!LibrarySearchText::matches(record.text, lastFetchedQuery_.value_or(QString()))) {
        return;
    }
    const qint64 createdAt = record.createdAt.toMSecsSinceEpoch();
    const QList<TranscriptionRecordListEntry>& entries = records_.entries();
    // The list runs from newest to oldest, and the record goes before the first entry that is not
    // newer. Among times 300, 200 and 100 a new 200 lands at index 1, ahead of the equal one; a 50
    // finds no such entry and goes to the end.
    const auto position = std::find_if(entries.begin(), entries.end(),
                                       [createdAt](const TranscriptionRecordListEntry& listed) {
                                           return listed.createdAtMSecs <= createdAt;
                                       });
    records_.insert(position - entries.begin(), record);
    Q_EMIT recordsChanged();
}

void TranscriptionHistoryManager::replaceInList(const TranscriptionRecord& record) {
    const qsizetype listed = records_.indexOf(record.id);
    if (listed < 0) {
        return;
    }
    // An edit can take a record out of the search's matches, so it is tested again and either
    // replaced at its position or dropped from the list.
    if (LibrarySearchText::matches(record.text, lastFetchedQuery_.value_or(QString()))) {
        records_.replace(listed, record);
    } else {
        records_.removeIf(
            [&record](const TranscriptionRecordListEntry& entry) { return entry.id == record.id; });
    }
    Q_EMIT recordsChanged();
}

void TranscriptionHistoryManager::removeFromList(const QList<QUuid>& ids) {
    // A set keeps the pass over the list linear even when deleteAll() hands over every id in it.
    const QSet<QUuid> removedIds(ids.begin(), ids.end());
    const qsizetype removed =
        records_.removeIf([&removedIds](const TranscriptionRecordListEntry& entry) {
            return removedIds.contains(entry.id);
        });
    if (removed > 0) {
        Q_EMIT recordsChanged();
    }
}

std::optional<QList<TranscriptExportItem>>
TranscriptionHistoryManager::exportItems(const QList<TranscriptionRecord>& listed) const {
    // Texts are completed first, then segments are read for just the records that remain. If
    // either read fails the result is none, so an export is never made from shortened texts.
    const std::optional<QList<TranscriptionRecord>> complete = completeRecords(listed);
    if (!complete) {
        return std::nullopt;
    }
    QSet<QUuid> ids;
    for (const TranscriptionRecord& record : *complete) {
        ids.insert(record.id);
    }
    try {
        return TranscriptExportSupport::items(*complete, store_->segments(ids));
    } catch (const std::exception& error) {
        logFetchFailure(descriptionOf(error));
        return std::nullopt;
    }
}

std::optional<TranscriptionRecord> TranscriptionHistoryManager::addRecord(
    const QString& text, const std::optional<QString>& rawText,
    const std::optional<QString>& language, double duration, const QString& backend,
    const std::optional<QString>& modelName, const std::optional<QString>& audioFileIdentifier,
    TranscriptQualityState qualityState, const std::optional<QUuid>& derivedFromRecordID,
    const std::optional<QString>& revisionSummary, const std::optional<QString>& modeName,
    bool isAIEnhanced, const QDateTime& createdAt, const QList<TranscriptionSegment>& segments) {
    const TranscriptionRecord record = TranscriptionRecord::make(
        text, rawText, language, duration, backend, modelName, audioFileIdentifier, qualityState,
        derivedFromRecordID, revisionSummary, modeName, isAIEnhanced, createdAt);
    // The record is built once, outside the write, so a repeat in the recovery store inserts the
    // same record and the returned one matches what was stored.
    if (!save([&] { store_->insertRecord(record, segments); },
              AfterFailure::repeatInRecoveryStore)) {
        return std::nullopt;
    }
    // After a switch to recovery the list was fetched before the repeated insert, so the record is
    // not in it yet and is added once.
    showInList(record);
    refetchRestAfterChange();
    // The log gets the length only, not what was said.
    qCInfo(historyLog).noquote()
        << QStringLiteral("Added transcription record (%1 characters)").arg(record.characterCount);
    return record;
}

// Keeps a failed attempt as a record with empty text and the failure message as its revision
// summary. The audio identifier is kept with it, so playbackURL() can still find the recording.
std::optional<TranscriptionRecord> TranscriptionHistoryManager::addFailedRecord(
    const QString& failureMessage, const std::optional<QString>& language, double duration,
    const QString& backend, const std::optional<QString>& modelName,
    const std::optional<QString>& audioFileIdentifier, const std::optional<QString>& modeName,
    const std::optional<QDateTime>& createdAt) {
    return addRecord(QString(), std::nullopt, language, duration, backend, modelName,
                     audioFileIdentifier, TranscriptQualityState::processingFailed, std::nullopt,
                     failureMessage, modeName, false, createdAt ? *createdAt : now_());
}

std::optional<TranscriptionRecord> TranscriptionHistoryManager::record(const QUuid& id) const {
    try {
        // The list answers without a query when it holds the whole text; an abbreviated entry is
        // read from the store. None means either that no such record exists or that reading
        // failed.
        if (const qsizetype listed = records_.indexOf(id); listed >= 0) {
            if (TranscriptionRecord found = records_.at(listed); !found.isTextAbbreviated) {
                return found;
            }
        }
        return store_->record(id);
    } catch (const std::exception& error) {
        qCCritical(historyLog).noquote()
            << QStringLiteral("Failed to fetch record %1: %2")
                   .arg(id.toString(QUuid::WithoutBraces).toUpper(), descriptionOf(error));
        return std::nullopt;
    }
}

bool TranscriptionHistoryManager::updateRecord(const TranscriptionRecord& record,
                                               const QString& editedText) {
    // The edit is applied to the complete stored record, not to the caller's copy, which may be
    // abbreviated or out of date. A refused edit returns before anything is written.
    std::optional<TranscriptionRecord> edited = completeRecord(record);
    if (!edited || !TranscriptionRecordEditor::applyEdit(*edited, editedText, learnCorrection_)) {
        return false;
    }
    if (!save([&] { store_->updateRecord(*edited); })) {
        return false;
    }
    replaceInList(*edited);
    refetchRestAfterChange();
    return true;
}

void TranscriptionHistoryManager::toggleFavorite(const TranscriptionRecord& record) {
    std::optional<TranscriptionRecord> toggled = completeRecord(record);
    if (!toggled) {
        return;
    }
    // Flips the value found by id, not the caller's: if the caller still holds false but the
    // record is already a favorite, the result is not a favorite.
    toggled->isFavorite = !toggled->isFavorite;
    if (save([&] { store_->updateRecord(*toggled); })) {
        replaceInList(*toggled);
        refetchRestAfterChange();
    }
}

std::optional<TranscriptionRecord>
TranscriptionHistoryManager::completeRecord(const TranscriptionRecord& given) const {
    // The given record serves as a fallback only when it carries its whole text, as callers write
    // the result back to the store.
    if (std::optional<TranscriptionRecord> found = record(given.id)) {
        return found;
    }
    // Never written back with only the start of its text.
    return given.isTextAbbreviated ? std::nullopt : std::optional(given);
}

// Deletes audio only when the identifier names a retained recording. A file URL points to the
// user's own imported file, which stays on disk when its record goes.
void TranscriptionHistoryManager::deleteManagedAudioReferenceIfNeeded(
    const TranscriptionRecord& record) {
    if (record.audioFileIdentifier && !directFileURL(*record.audioFileIdentifier) &&
        retainedRecordingStore_) {
        retainedRecordingStore_->deleteRecording(*record.audioFileIdentifier);
    }
}

void TranscriptionHistoryManager::deleteRecord(const TranscriptionRecord& record) {
    // The row goes first and the audio after it, so a failed write does not leave a stored record
    // whose recording has been deleted.
    if (save([&] { store_->deleteRecords({record.id}); })) {
        deleteManagedAudioReferenceIfNeeded(record);
        removeFromList({record.id});
        refetchRestAfterChange();
    }
}

// Deletes the records of the current list, which are those matching the last fetched query. The
// list must be complete first, or only its first rows would go; if the rest cannot be read,
// nothing is deleted.
void TranscriptionHistoryManager::deleteAll() {
    completeList();
    if (!listComplete_) {
        return;
    }
    QList<TranscriptionRecord> listed;
    try {
        // Taken before the rows are deleted, since the audio identifiers are needed afterwards.
        listed = records_.toList();
    } catch (const std::exception& error) {
        logFetchFailure(descriptionOf(error));
        return;
    }
    QList<QUuid> ids;
    for (const TranscriptionRecord& record : listed) {
        ids.append(record.id);
    }
    if (!save([&] { store_->deleteRecords(ids); })) {
        return;
    }
    for (const TranscriptionRecord& record : listed) {
        deleteManagedAudioReferenceIfNeeded(record);
    }
    // No further reading is needed, because the list was complete before the deletion.
    removeFromList(ids);
}

bool TranscriptionHistoryManager::fileExists(const fs::path& path) const {
    return fileOperations_->exists(path);
}

std::optional<fs::path>
TranscriptionHistoryManager::playbackURL(const TranscriptionRecord& record) const {
    return playbackURL(record, {});
}

std::optional<fs::path>
TranscriptionHistoryManager::retainedAudioURL(const TranscriptionRecord& record) const {
    return playbackURL(record);
}

std::optional<fs::path>
TranscriptionHistoryManager::playbackURL(const TranscriptionRecord& record,
                                         QList<QUuid> visitedRecordIDs) const {
    // Ends a chain of derived records that leads back to itself. If A derives from B and B from A,
    // the calls carry [], [A] and [A, B], and the third finds A in its list and returns none.
    if (visitedRecordIDs.contains(record.id)) {
        return std::nullopt;
    }
    // A record with its own identifier is settled here: if that file is missing, its source record
    // is not tried.
    if (record.audioFileIdentifier) {
        // Without a store of retained recordings a plain name becomes an empty path, which the
        // check below turns into none.
        const fs::path file =
            directFileURL(*record.audioFileIdentifier)
                .value_or(retainedRecordingStore_
                              ? retainedRecordingStore_->url(*record.audioFileIdentifier)
                              : fs::path());
        return !file.empty() && fileExists(file) ? std::optional(file) : std::nullopt;
    }
    if (record.derivedFromRecordID) {
        if (const std::optional<TranscriptionRecord> source =
                this->record(*record.derivedFromRecordID)) {
            visitedRecordIDs.append(record.id);
            return playbackURL(*source, visitedRecordIDs);
        }
    }
    return std::nullopt;
}

// This and the figures below cover the listed records only, so they follow the search and grow
// when the rest of a partial list arrives.
qint64 TranscriptionHistoryManager::totalRecordings() const {
    return records_.size();
}

qint64 TranscriptionHistoryManager::totalWords() const {
    qint64 total = 0;
    // Counts come from the list entries, so no texts are read for the total.
    for (const TranscriptionRecordListEntry& entry : records_.entries()) {
        total += entry.wordCount;
    }
    return total;
}

double TranscriptionHistoryManager::totalDuration() const {
    double total = 0.0;
    for (const TranscriptionRecordListEntry& entry : records_.entries()) {
        total += entry.duration;
    }
    return total;
}

double TranscriptionHistoryManager::averageDuration() const {
    return records_.isEmpty() ? 0.0 : totalDuration() / double(records_.size());
}

double TranscriptionHistoryManager::wordsPerMinute() const {
    // 300 words in 120 seconds are 2 minutes and give 150. A total duration of zero gives 0
    // instead of a division by zero.
    const double minutes = totalDuration() / 60.0;
    return minutes > 0.0 ? double(totalWords()) / minutes : 0.0;
}

std::optional<QString> TranscriptionHistoryManager::persistenceIssueMessage() const {
    if (!persistenceMode_.isTemporaryRecovery()) {
        return std::nullopt;
    }
    return AppBranding::displayName +
           QStringLiteral(" could not open its saved Library and is running in temporary recovery "
                          "mode. New recordings may disappear after restart until the store is "
                          "repaired. (") +
           persistenceMode_.message + u')';
}

bool TranscriptionHistoryManager::canExportPersistentStoreBackup() const {
    const QList<fs::path> family = dataLocations_.historyStoreFamilyURLs();
    // One existing file of the store's family is enough, so a backup is possible even if the main
    // file is gone.
    return std::any_of(family.begin(), family.end(),
                       [this](const fs::path& file) { return fileExists(file); });
}

bool TranscriptionHistoryManager::canRepairPersistentStore() const {
    return persistenceMode_.isTemporaryRecovery() && canExportPersistentStoreBackup();
}

fs::path
TranscriptionHistoryManager::exportPersistentStoreBackup(const QDateTime& timestampDate) const {
    return DataManagementSupport::createRecoveryBackup(dataLocations_, *fileOperations_,
                                                       timestampDate);
}

HistoryPersistenceRepairResult
TranscriptionHistoryManager::repairPersistentStore(const QDateTime& timestampDate) const {
    // Outside recovery mode the store's files are in use by this manager, so their removal is
    // refused.
    if (!persistenceMode_.isTemporaryRecovery()) {
        throw HistoryPersistenceRepairError(HistoryPersistenceRepairError::Kind::repairUnavailable);
    }
    // The backup comes before any removal: if it throws, every store file is still in place.
    HistoryPersistenceRepairResult result{exportPersistentStoreBackup(timestampDate), {}};
    QList<fs::path> existing;
    for (const fs::path& file : dataLocations_.historyStoreFamilyURLs()) {
        if (fileExists(file)) {
            existing.append(file);
        }
    }
    // A failed removal throws out of the loop, and files already removed by then stay removed.
    for (const fs::path& file : existing) {
        fileOperations_->removeItem(file);
        result.removedStoreFiles.append(file);
    }
    result.removedStoreFiles = existing;
    // The mode and the in-memory store are left as they are, so this manager goes on in recovery
    // mode after the files are gone.
    return result;
}

} // namespace velmora
