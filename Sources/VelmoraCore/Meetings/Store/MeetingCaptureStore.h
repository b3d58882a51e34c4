#pragma once

#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class FileOperations;

class MeetingAssetStore;
class TranscriptionHistoryManager;

// The meeting records of the library, for the views and for everything that
// captures, imports or processes meetings. It works on the library's store
// (the same database as the transcriptions, in recovery mode too) and
// publishes the meetings newest first, narrowed by a debounced search over
// each record's searchable text (case and accents ignored).
//
// Records are values: a caller changes its copy and hands it to persist(),
// or hands a change to modify(), which applies it to the stored version.
// Either way the store writes it, fetches the list again and announces it.
// A change for a meeting deleted in the meantime is dropped and logged,
// never written back: callers hold copies across long waits.
//
// At creation the store repairs what an unclean quit left behind: meetings
// caught in capture or processing become failed meetings with an
// explanation, and (when a recovery is given) meeting folders without a
// record become failed meetings that can be retried.
//
// No operation throws; failures are logged under "com.dantrel.MeetingCaptureStore".
// Main thread only.
class MeetingCaptureStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)

public:
    // Turns the folders under meetingsDirectory that no record in
    // existingMeetingIDs names into failed meetings, added through the
    // store; returns the records it added.
    using OrphanedAssetRecovery = std::function<QList<MeetingCaptureRecord>(
        const std::filesystem::path& meetingsDirectory, const QSet<QUuid>& existingMeetingIDs,
        MeetingCaptureStore& store)>;

    struct Dependencies {
        std::shared_ptr<LibraryStore> store{};
        // The search debounce runs on it.
        std::reference_wrapper<ContinuousClock> clock;
        // Run once at creation over the default meetings folder; no recovery
        // of orphaned folders when empty.
        OrphanedAssetRecovery recoverOrphanedAssets{};
        // Resolves the default meetings folder the recovery runs over;
        // required with recoverOrphanedAssets.
        std::shared_ptr<FileOperations> fileOperations{};
    };

    // The application's store, created on first use over the library
    // manager's store.
    static MeetingCaptureStore& shared();

    // "Dantrel stopped before this meeting finished. Source audio was
    // preserved for recovery."
    static QString interruptedProcessingFailureReason();

    explicit MeetingCaptureStore(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingCaptureStore() override;

    // Newest first, narrowed by the search query; replaced by every fetch.
    const QList<MeetingCaptureRecord>& meetings() const { return meetings_; }

    const QString& searchQuery() const { return searchQuery_; }
    // A blank query (after trimming) lists every meeting at once; any other
    // is fetched 0.3 s after the last change. Every call reschedules.
    void setSearchQuery(const QString& query);

    // Replaces the list with the stored meetings matching the trimmed query,
    // and gives records with a blank search text their rebuilt one.
    void fetchMeetings();
    // Stores a new record and fetches the list; returns the record.
    MeetingCaptureRecord addMeeting(const MeetingCaptureRecord& meeting);
    // From the list, else from the store: also a meeting the query hides.
    std::optional<MeetingCaptureRecord> meeting(const QUuid& id) const;
    // Writes the caller's changed copy over the stored record with its id
    // and fetches the list. False when the meeting no longer exists (the
    // change is dropped) or the write failed.
    bool persist(const MeetingCaptureRecord& meeting);
    // Applies the change to the stored record with the id, writes it and
    // fetches the list; returns the record as written. None, and nothing
    // changed, when the meeting no longer exists or the write failed. The
    // change cannot alter the id.
    std::optional<MeetingCaptureRecord>
    modify(const QUuid& id, const std::function<void(MeetingCaptureRecord&)>& change);
    // Empties the asset lists of these meetings (the storage cap deleted
    // their folders) and rebuilds their search texts; writes and fetches
    // once when anything changed.
    void pruneAssetReferences(const QList<QUuid>& meetingIDs);
    // Deletes, in this order: the meeting's linked library records (when
    // asked and a library is given), the meeting record (then fetches), and
    // its asset folder (when an asset store is given; a failure is logged
    // and the record stays deleted).
    void deleteMeeting(const MeetingCaptureRecord& meeting,
                       TranscriptionHistoryManager* historyManager,
                       const MeetingAssetStore* meetingAssetStore, bool deleteLinkedHistory);

Q_SIGNALS:
    void meetingsChanged();
    void searchQueryChanged();

private:
    void scheduleSearch();
    // False (logged) when the write failed.
    bool save(const std::function<void()>& write) const;
    // The stored record, or none; a failed read is logged.
    std::optional<MeetingCaptureRecord> storedMeeting(const QUuid& id) const;
    void repairLegacySearchIndexIfNeeded();
    void recoverInterruptedProcessingMeetingsIfNeeded();
    void
    recoverOrphanedMeetingAssetsIfNeeded(const OrphanedAssetRecovery& recovery,
                                         const std::shared_ptr<FileOperations>& fileOperations);

    std::shared_ptr<LibraryStore> store_;
    ContinuousClock& clock_;
    QList<MeetingCaptureRecord> meetings_;
    QString searchQuery_;
    DelayedMainActorTask::Handle searchTask_;
};

} // namespace velmora
