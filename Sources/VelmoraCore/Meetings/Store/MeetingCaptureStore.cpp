/*
 * Keeps an in-memory list of meeting records in step with the library's database. A caller's
 * change is written first, then the list is read again and announced, so after a failed write it
 * shows what is stored, not what was attempted. Database calls are wrapped so that standard
 * exceptions end as a log line and a false, an empty optional or an empty list. The repairs at
 * creation work on the list and therefore need the first, unfiltered fetch before them.
 */
#include "MeetingCaptureStore.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingRecoverySupport.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <chrono>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(meetingStoreLog, "com.dantrel.MeetingCaptureStore")

constexpr std::chrono::milliseconds searchDebounceInterval{300};

QString idText(const QUuid& id) {
    return UUIDStringSupport::canonicalString(id);
}

// Compares raw texts because the record holds its status as one; a text matching none of these
// counts as not in progress.
bool isInProgress(const QString& statusRawValue) {
    for (const MeetingCaptureStatus status :
         {MeetingCaptureStatus::recording, MeetingCaptureStatus::captured,
          MeetingCaptureStatus::processing, MeetingCaptureStatus::transcribing,
          MeetingCaptureStatus::summarizing}) {
        if (statusRawValue == toRawValue(status)) {
            return true;
        }
    }
    return false;
}

void logDroppedChange(const QUuid& id) {
    qCCritical(meetingStoreLog).noquote()
        << QStringLiteral("Dropped a change to meeting %1, which no longer exists").arg(idText(id));
}

} // namespace

MeetingCaptureStore& MeetingCaptureStore::shared() {
    return RootInstance<MeetingCaptureStore>::installed("MeetingCaptureStore");
}

QString MeetingCaptureStore::interruptedProcessingFailureReason() {
    return AppBranding::displayName +
           QStringLiteral(
               " stopped before this meeting finished. Source audio was preserved for recovery.");
}

// The query is still empty, so the first fetch lists every meeting, which both repairs rely on.
// The orphan recovery comes last because it is handed this store and adds records through it.
// Signals sent from here reach nobody, since nothing can be connected yet; the first list is read
// from meetings(). The clock is held by reference and must outlive the store.
MeetingCaptureStore::MeetingCaptureStore(Dependencies dependencies, QObject* parent)
    : QObject(parent), store_(std::move(dependencies.store)), clock_(dependencies.clock) {
    fetchMeetings();
    recoverInterruptedProcessingMeetingsIfNeeded();
    if (dependencies.recoverOrphanedAssets) {
        recoverOrphanedMeetingAssetsIfNeeded(dependencies.recoverOrphanedAssets,
                                             givenHandle(std::move(dependencies.fileOperations),
                                                         "MeetingCaptureStore", "file operations"));
    }
}

MeetingCaptureStore::~MeetingCaptureStore() = default;

void MeetingCaptureStore::setSearchQuery(const QString& query) {
    const bool changed = query != searchQuery_;
    // Stored before the signal, so a connected slot reads the new query.
    searchQuery_ = query;
    if (changed) {
        Q_EMIT searchQueryChanged();
    }
    scheduleSearch();
}

void MeetingCaptureStore::scheduleSearch() {
    // Cancelled before the blank check as well, so a fetch still waiting from an earlier query
    // does not follow the immediate one. Three changes 100 ms apart lead to one fetch, 300 ms
    // after the third.
    searchTask_.cancel();
    if (searchQuery_.trimmed().isEmpty()) {
        fetchMeetings();
        return;
    }
    // The handle cancels the work when the store goes away.
    searchTask_ =
        DelayedMainActorTask::schedule(clock_, searchDebounceInterval, [this] { fetchMeetings(); });
}

void MeetingCaptureStore::fetchMeetings() {
    try {
        meetings_ = store_->fetchMeetings(searchQuery_.trimmed());
    } catch (const std::exception&) {
        qCCritical(meetingStoreLog).noquote()
            << QStringLiteral("Failed to fetch meetings: %1").arg(redacted);
        // After a failed read the list is emptied and announced; keeping it would show results
        // that belong to an earlier query.
        meetings_.clear();
        Q_EMIT meetingsChanged();
        return;
    }
    // Runs before the signal, so listeners see the rebuilt search texts.
    repairLegacySearchIndexIfNeeded();
    Q_EMIT meetingsChanged();
}

// Changes the listed records in place and collects copies for a single write. It must not fetch
// afterwards: fetchMeetings calls it, and the two would call each other. When the write fails, the
// stored texts stay blank and the next fetch that lists these records tries again.
void MeetingCaptureStore::repairLegacySearchIndexIfNeeded() {
    QList<MeetingCaptureRecord> rebuilt;
    for (MeetingCaptureRecord& meeting : meetings_) {
        if (meeting.searchableText.trimmed().isEmpty()) {
            meeting.rebuildSearchableText();
            rebuilt.append(meeting);
        }
    }
    if (!rebuilt.isEmpty()) {
        save([&] { store_->updateMeetings(rebuilt); });
    }
}

// Runs one database write and turns a standard exception into false. Callers that ignore the
// result fetch the list afterwards or have already updated it in place.
bool MeetingCaptureStore::save(const std::function<void()>& write) const {
    try {
        write();
        return true;
    } catch (const std::exception&) {
        qCCritical(meetingStoreLog).noquote()
            << QStringLiteral("Failed to save meetings: %1").arg(redacted);
        return false;
    }
}

MeetingCaptureRecord MeetingCaptureStore::addMeeting(const MeetingCaptureRecord& meeting) {
    save([&] { store_->insertMeeting(meeting); });
    fetchMeetings();
    // This is the record as passed in and does not tell whether the insert succeeded.
    return meeting;
}

// None stands for a missing row as well as for a failed read; persist and modify give up in both
// cases.
std::optional<MeetingCaptureRecord> MeetingCaptureStore::storedMeeting(const QUuid& id) const {
    try {
        return store_->meeting(id);
    } catch (const std::exception&) {
        qCCritical(meetingStoreLog).noquote()
            << QStringLiteral("Failed to fetch meeting %1: %2").arg(idText(id), redacted);
        return std::nullopt;
    }
}

// The list is tried first, which spares a database read; its records are as fresh as the last
// fetch.
std::optional<MeetingCaptureRecord> MeetingCaptureStore::meeting(const QUuid& id) const {
    for (const MeetingCaptureRecord& listed : meetings_) {
        if (listed.id == id) {
            return listed;
        }
    }
    return storedMeeting(id);
}

// Writes the whole record, so fields changed in the database since the caller took its copy return
// to the caller's values. For a change to a few fields, modify() starts from the stored version
// instead.
bool MeetingCaptureStore::persist(const MeetingCaptureRecord& meeting) {
    // Asked of the store rather than the list: only a stored row may be
    // overwritten, and an update of a missing row would vanish silently.
    if (!storedMeeting(meeting.id)) {
        logDroppedChange(meeting.id);
        return false;
    }
    const bool saved = save([&] { store_->updateMeetings({meeting}); });
    fetchMeetings();
    return saved;
}

std::optional<MeetingCaptureRecord>
MeetingCaptureStore::modify(const QUuid& id,
                            const std::function<void(MeetingCaptureRecord&)>& change) {
    std::optional<MeetingCaptureRecord> meeting = storedMeeting(id);
    if (!meeting) {
        logDroppedChange(id);
        return std::nullopt;
    }
    change(*meeting);
    // The change receives a mutable record and could give it another id; the update would then be
    // aimed at a different row.
    meeting->id = id;
    const bool saved = save([&] { store_->updateMeetings({*meeting}); });
    fetchMeetings();
    return saved ? meeting : std::nullopt;
}

void MeetingCaptureStore::pruneAssetReferences(const QList<QUuid>& meetingIDs) {
    QList<MeetingCaptureRecord> changed;
    for (const QUuid& id : meetingIDs) {
        std::optional<MeetingCaptureRecord> meeting = this->meeting(id);
        // Folders without a record, and records that list no assets, are passed over, so they
        // cause neither a write nor a fetch.
        if (!meeting || meeting->assets().isEmpty()) {
            continue;
        }
        meeting->setAssets({});
        meeting->rebuildSearchableText();
        changed.append(*meeting);
    }
    if (changed.isEmpty()) {
        return;
    }
    save([&] { store_->updateMeetings(changed); });
    fetchMeetings();
}

void MeetingCaptureStore::deleteMeeting(const MeetingCaptureRecord& meeting,
                                        TranscriptionHistoryManager* historyManager,
                                        const MeetingAssetStore* meetingAssetStore,
                                        bool deleteLinkedHistory) {
    // The links are read from the stored meeting, so this has to come before its row is deleted
    // below.
    if (deleteLinkedHistory && historyManager) {
        // The stored version holds every link made since the caller's copy.
        const MeetingCaptureRecord current = storedMeeting(meeting.id).value_or(meeting);
        for (const QUuid& recordID : current.transcriptRecordIDs()) {
            // A link may point to a library record that is already gone; it is skipped.
            if (const std::optional<TranscriptionRecord> record =
                    historyManager->record(recordID)) {
                historyManager->deleteRecord(*record);
            }
        }
    }
    save([&] { store_->deleteMeeting(meeting.id); });
    fetchMeetings();
    if (meetingAssetStore) {
        try {
            meetingAssetStore->deleteAssets(meeting.id);
        } catch (const std::exception&) {
            qCCritical(meetingStoreLog).noquote()
                << QStringLiteral("Failed to delete meeting assets: %1").arg(redacted);
        }
    }
}

// Takes every in-progress status for a leftover of an earlier run. That holds only at creation;
// called later, it would mark meetings as failed while they are being captured or processed.
void MeetingCaptureStore::recoverInterruptedProcessingMeetingsIfNeeded() {
    QList<MeetingCaptureRecord> changed;
    for (const MeetingCaptureRecord& listed : meetings_) {
        if (!isInProgress(listed.statusRawValue)) {
            continue;
        }
        MeetingCaptureRecord meeting = listed;
        meeting.statusRawValue = toRawValue(MeetingCaptureStatus::failed);
        meeting.failureReason = interruptedProcessingFailureReason();
        meeting.rebuildSearchableText();
        changed.append(meeting);
    }
    if (changed.isEmpty()) {
        return;
    }
    // All changed records go into one write, and the fetch after it replaces the list that was
    // only read above.
    save([&] { store_->updateMeetings(changed); });
    fetchMeetings();
}

void MeetingCaptureStore::recoverOrphanedMeetingAssetsIfNeeded(
    const OrphanedAssetRecovery& recovery, const std::shared_ptr<FileOperations>& fileOperations) {
    // The ids come from the list, which must be unfiltered here: a meeting hidden by a query would
    // look like a folder without a record. They are copied out first because adding records
    // through the store replaces the list.
    QSet<QUuid> existingMeetingIDs;
    for (const MeetingCaptureRecord& meeting : meetings_) {
        existingMeetingIDs.insert(meeting.id);
    }
    // Always the default location, whatever asset store is used elsewhere.
    const std::filesystem::path meetingsDirectory =
        VelmoraDataLocations::resolve(fileOperations).meetingsDirectory;
    const QList<MeetingCaptureRecord> recovered =
        recovery(meetingsDirectory, existingMeetingIDs, *this);
    if (!recovered.isEmpty()) {
        qCInfo(meetingStoreLog).noquote()
            << QStringLiteral(
                   "Recovered %1 orphaned meeting asset folder(s) as retryable failed meetings.")
                   .arg(recovered.size());
    }
}

} // namespace velmora
