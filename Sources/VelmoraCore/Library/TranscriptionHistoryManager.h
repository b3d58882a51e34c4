#pragma once

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Data/HistoryPersistenceMode.h"
#include "VelmoraCore/Library/Data/HistoryPersistenceRepairResult.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/Exports/TranscriptExportItem.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Library/TranscriptionRecordEditor.h"
#include "VelmoraCore/Library/TranscriptionRecordList.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// The library: the one library store, opened at creation, and the list of
// records the views show (newest first, narrowed by the search query), in
// the listing form (LibraryRecordForm): the list keeps a few fields of each
// record and reads the rest from the store when needed, so a library of
// 300,000 long records stays small. A fetch
// lists the newest matches at once and reads the rest on another thread, so
// a search never holds up the window; a newer fetch or a change supersedes
// one still being read. Every
// change goes through the manager: it is written to the store in one
// transaction, the list is brought in step with it, and recordsChanged() is
// emitted. When the saved store cannot be opened, or a write to it fails
// later, the manager keeps working on an in-memory store (temporary recovery
// mode), leaves the saved files as they are and offers a backup and a repair
// of them; a record being added when a write fails is added to the in-memory
// store. Failures of reads and writes are logged, never thrown (only backup
// and repair throw); a write that failed all the same is told by the result.
// Main thread only.
class TranscriptionHistoryManager final : public QObject {
    Q_OBJECT

public:
    // Opens the saved store in place of the default opening; throws when it
    // cannot.
    using PersistentStoreBootstrap = std::function<std::shared_ptr<LibraryStore>()>;

    struct Dependencies {
        // A store to use as it is; the saved store is then not opened.
        std::shared_ptr<LibraryStore> store{};
        std::shared_ptr<RetainedRecordingStore> retainedRecordingStore{};
        VelmoraDataLocations dataLocations{};
        PersistentStoreBootstrap persistentStoreBootstrap{};
        // The search debounce runs on it.
        std::reference_wrapper<ContinuousClock> clock;
        // Opening the saved store, backup, repair and the existence checks
        // of audio files use it; required.
        std::shared_ptr<FileOperations> fileOperations{};
        // Receives the trimmed old and new text of each edit; an edit
        // teaches nothing when empty.
        TranscriptionRecordEditor::LearnCorrection learnCorrection{};
        // The creation time of failed records; the current time when empty.
        std::function<QDateTime()> now{};
    };

    // The application's library, created on first use over the saved store
    // of the default data locations and the shared retained recordings,
    // teaching the shared vocabulary learner.
    static TranscriptionHistoryManager& shared();

    explicit TranscriptionHistoryManager(Dependencies dependencies, QObject* parent = nullptr);
    ~TranscriptionHistoryManager() override;

    // The store in use, persistent or in memory; the meeting store works on
    // it too.
    std::shared_ptr<LibraryStore> libraryStore() const { return store_; }
    // Persistent until the saved store fails, at opening or at a write; then
    // temporary recovery for the rest of the run.
    const HistoryPersistenceMode& persistenceMode() const { return persistenceMode_; }
    // The result of the last fetch, kept in step with every change since:
    // only its newest records while isListComplete() is false. Each record
    // is read from the store when first asked for (see
    // TranscriptionRecordList).
    const TranscriptionRecordList& records() const { return records_; }
    // False while the rest of the list is still being read; records()
    // changes (recordsChanged()) when it arrives.
    bool isListComplete() const { return listComplete_; }
    // Reads the rest of the list now, when it is still being read.
    void completeList();
    // The complete form of each listed record, in the same order; records
    // the store no longer holds are left out. None (logged) when the store
    // could not be read.
    std::optional<QList<TranscriptionRecord>>
    completeRecords(const QList<TranscriptionRecord>& listed) const;
    // What an export of these listed records reads: their complete forms
    // and the timed segments kept with them, in the same order. None
    // (logged) when the store could not be read.
    std::optional<QList<TranscriptExportItem>>
    exportItems(const QList<TranscriptionRecord>& listed) const;

    const QString& searchQuery() const { return searchQuery_; }
    // A blank query lists everything at once; any other is fetched once the
    // query has stood still for the search's debounce interval
    // (ServiceInitialValues).
    void setSearchQuery(const QString& query);

    // The record as added, or none (logged) when it could not be saved.
    // The engine's timed segments, when given, are kept with it for its
    // subtitles.
    std::optional<TranscriptionRecord>
    addRecord(const QString& text, const std::optional<QString>& rawText,
              const std::optional<QString>& language, double duration, const QString& backend,
              const std::optional<QString>& modelName,
              const std::optional<QString>& audioFileIdentifier,
              TranscriptQualityState qualityState, const std::optional<QUuid>& derivedFromRecordID,
              const std::optional<QString>& revisionSummary, const std::optional<QString>& modeName,
              bool isAIEnhanced, const QDateTime& createdAt,
              const QList<TranscriptionSegment>& segments = {});
    // A record of a transcription that failed, so its audio can be
    // transcribed again: empty text, quality "processingFailed", the message
    // as revision summary, made at createdAt (now when none). None when it
    // could not be saved.
    std::optional<TranscriptionRecord> addFailedRecord(
        const QString& failureMessage, const std::optional<QString>& language, double duration,
        const QString& backend, const std::optional<QString>& modelName,
        const std::optional<QString>& audioFileIdentifier, const std::optional<QString>& modeName,
        const std::optional<QDateTime>& createdAt = std::nullopt);
    // The complete record: from the list when its text is whole there, else
    // from the store (also records the query hides).
    std::optional<TranscriptionRecord> record(const QUuid& id) const;
    // Applies a user's edit of the record with record.id (see
    // TranscriptionRecordEditor); answers whether the text changed, false
    // too when the edit could not be saved.
    bool updateRecord(const TranscriptionRecord& record, const QString& editedText);
    void toggleFavorite(const TranscriptionRecord& record);
    // Deletes the record and then its retained recording; a direct file is
    // never deleted.
    void deleteRecord(const TranscriptionRecord& record);
    // Deletes every record of the current list (only the matches while a
    // search is active) and their retained recordings; a list still being
    // read is completed first.
    void deleteAll();
    // The record's own audio if its file exists; else, for a record without
    // audio, its source record's, following derived records without loops.
    std::optional<std::filesystem::path> playbackURL(const TranscriptionRecord& record) const;
    std::optional<std::filesystem::path> retainedAudioURL(const TranscriptionRecord& record) const;
    // Refreshes the list from the store unless neither the query nor the
    // data changed since the last fetch and the list is not empty.
    void fetchRecords();

    // Over the current list (its newest records only while the rest is
    // being read).
    qint64 totalRecordings() const;
    qint64 totalWords() const;
    double totalDuration() const;
    double averageDuration() const;
    double wordsPerMinute() const;

    // In recovery mode, the explanation for the user; otherwise none.
    std::optional<QString> persistenceIssueMessage() const;
    // Some file of the saved store's family exists.
    bool canExportPersistentStoreBackup() const;
    bool canRepairPersistentStore() const;
    // Copies the saved store's files into a backup folder named for the
    // time; in either mode. Throws DataManagementSupport::BackupError or the
    // PlatformError of a failed file operation.
    std::filesystem::path exportPersistentStoreBackup(const QDateTime& timestampDate) const;
    // In recovery mode only: a backup, then removal of the saved store's
    // files, so the next launch starts an empty library. The running manager
    // stays on its in-memory store. Throws HistoryPersistenceRepairError
    // outside recovery mode, else what the backup or a removal threw.
    HistoryPersistenceRepairResult repairPersistentStore(const QDateTime& timestampDate) const;

    // The text recovery mode carries for an opening error: its own
    // description when not blank, else its what() trimmed when not empty,
    // else "Unknown persistent store error".
    static QString persistenceErrorDescription(const std::exception& error);

Q_SIGNALS:
    void recordsChanged();
    void searchQueryChanged();
    // The library went into temporary recovery mode after the saved store
    // failed a write.
    void persistenceModeChanged();

private:
    void open(const PersistentStoreBootstrap& bootstrap);
    void scheduleFetchRecords();
    void replaceList(TranscriptionRecordList records);
    // Stops the reading of the rest of the list, if any; its result, should
    // it still arrive, is dropped.
    void supersedeFetchBehind();
    // Reads the list of query on another thread (at once for a store in
    // memory); it replaces records_ when it arrives unless superseded.
    void fetchRestBehind(const QString& query);
    void takeFetchedRest(quint64 generation, QList<TranscriptionRecordListEntry> entries);
    // After a change written to the store: a list still being read is read
    // again, as the reading under way may not see the change.
    void refetchRestAfterChange();
    // record(given.id), else given itself when its text is whole.
    std::optional<TranscriptionRecord> completeRecord(const TranscriptionRecord& given) const;
    // Writes through the store; false (logged) when it failed. A failed
    // write to the saved store puts the library in recovery mode; then, when
    // asked, the write is made again to the in-memory store.
    enum class AfterFailure { giveUp, repeatInRecoveryStore };
    bool save(const std::function<void()>& write, AfterFailure afterFailure = AfterFailure::giveUp);
    void enterRecoveryMode(const QString& description);
    void showInList(const TranscriptionRecord& record);
    void replaceInList(const TranscriptionRecord& record);
    void removeFromList(const QList<QUuid>& ids);
    void deleteManagedAudioReferenceIfNeeded(const TranscriptionRecord& record);
    std::optional<std::filesystem::path> playbackURL(const TranscriptionRecord& record,
                                                     QList<QUuid> visitedRecordIDs) const;
    bool fileExists(const std::filesystem::path& path) const;

    std::shared_ptr<RetainedRecordingStore> retainedRecordingStore_;
    VelmoraDataLocations dataLocations_;
    ContinuousClock& clock_;
    std::shared_ptr<FileOperations> fileOperations_;
    TranscriptionRecordEditor::LearnCorrection learnCorrection_;
    std::function<QDateTime()> now_;
    std::shared_ptr<LibraryStore> store_;
    DelayedMainActorTask::Handle searchTask_;
    std::optional<QString> lastFetchedQuery_;
    HistoryPersistenceMode persistenceMode_;
    TranscriptionRecordList records_;
    bool listComplete_ = true;
    QString searchQuery_;
    // Told apart by generation: only the latest fetch behind may deliver.
    quint64 fetchGeneration_ = 0;
    std::stop_source fetchBehindStop_;
    // The readings behind, and the long lists being freed on other threads;
    // the manager waits for all of them before it goes.
    QList<QFuture<void>> fetchesBehind_;
};

} // namespace velmora
