/*
 * Turns meeting folders that no record names into stored failed meetings, and later picks those
 * meetings out and processes them again. The scan goes from the meetings folder to the UUID
 * folders and on to their kind folders; makeCandidate condenses one folder into a candidate and
 * recover makes a record of it. The rebuilt records and the later retry are tied together by
 * recoveredFailureReason alone: recover writes it and retryableRecoveredMeetings compares against
 * it. No state is kept between calls, so retryProcessing takes ids and looks up each record again.
 */
#include "MeetingRecoverySupport.h"

#include "VelmoraCore/Meetings/Presentation/MeetingRetrySupport.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <utility>

namespace velmora::MeetingRecoverySupport {

namespace {

namespace fs = std::filesystem;

// One audio file found in a kind folder.
struct AssetFileEntry {
    MeetingAsset asset;
    // Same value as asset.createdAt; the sorting and the candidate's start and end read it here.
    QDateTime timestamp;
    // 0 also stands for a size the directory entry does not give, so a candidate's total can be
    // lower than what is on disk.
    qint64 fileSizeBytes = 0;
};

QDateTime dateFromFileTime(const FileOperations::FileTime& time) {
    // The cast drops everything finer than a millisecond: 1500900 microseconds become 1500
    // milliseconds.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), QTimeZone::utc());
}

// The creation date, else the modification date.
std::optional<QDateTime> timestamp(const FileOperations::DirectoryEntry& entry) {
    if (entry.creationDate) {
        return entry.creationDate;
    }
    if (entry.modificationTime) {
        return dateFromFileTime(*entry.modificationTime);
    }
    // The fallback is left to the caller: a file takes the current time, a meeting folder takes
    // its candidate's startedAt.
    return std::nullopt;
}

QString fileName(const fs::path& path) {
    return QString::fromStdString(path.filename().string());
}

// Live recordings and mixed outputs get a fixed label whatever the file is called; only an
// imported file shows its own name.
QString displayName(MeetingAssetKind kind, const fs::path& file) {
    switch (kind) {
    case MeetingAssetKind::microphone:
        return QStringLiteral("Microphone");
    case MeetingAssetKind::systemAudio:
        return QStringLiteral("Remote/System");
    case MeetingAssetKind::importedFile:
        return fileName(file);
    case MeetingAssetKind::mixedOutput:
        return QStringLiteral("Mixed Output");
    }
    // Each case above returns, so this serves only a value that matches none of them.
    return fileName(file);
}

// A real folder, not a link to one: the scan never leaves the meetings folder.
bool isRealDirectory(const fs::path& path, const FileOperations& fileOperations) {
    const std::optional<FileOperations::DirectoryEntry> attributes =
        fileOperations.attributesOfItem(path);
    // An empty result counts as no directory, which lets the scan pass over a kind folder without
    // an error.
    return attributes && attributes->isDirectory;
}

// Sorts by time within one kind only and joins the groups in the order of allMeetingAssetKinds, so
// the list as a whole need not be in time order.
QList<AssetFileEntry> assetFileEntries(const fs::path& meetingDirectory,
                                       const FileOperations& fileOperations) {
    QList<AssetFileEntry> entries;
    for (const MeetingAssetKind kind : allMeetingAssetKinds) {
        const fs::path kindDirectory = meetingDirectory / toRawValue(kind).toStdString();
        if (!isRealDirectory(kindDirectory, fileOperations)) {
            continue;
        }
        const std::optional<QList<FileOperations::DirectoryEntry>> files =
            fileOperations.contentsOfDirectory(kindDirectory);
        // An unreadable kind folder costs only its own files; the other kinds are still collected.
        if (!files) {
            continue;
        }
        QList<AssetFileEntry> kindEntries;
        for (const FileOperations::DirectoryEntry& file : *files) {
            // Subfolders fail the regular file test and are not descended into, so audio must lie
            // directly in the kind folder.
            if (file.isHidden || !file.attributesReadable || !file.isRegularFile) {
                continue;
            }
            // A file with neither date counts as written now, which can move the candidate's
            // endedAt to the moment of the scan. The value is taken once so that createdAt and
            // timestamp agree.
            const QDateTime fileTime = timestamp(file).value_or(QDateTime::currentDateTimeUtc());
            // The asset id is drawn anew in each scan. The path in identifier is what
            // assetFilesSize later uses to find the file.
            kindEntries.append({
                .asset = {.id = QUuid::createUuid(),
                          .kind = kind,
                          .identifier = QString::fromStdString(file.path.string()),
                          .displayName = displayName(kind, file.path),
                          .createdAt = fileTime},
                .timestamp = fileTime,
                .fileSizeBytes = file.fileSize.value_or(0),
            });
        }
        // Stable, so files with equal times stay in the order the directory listing gave them.
        std::ranges::stable_sort(kindEntries, std::less{}, &AssetFileEntry::timestamp);
        entries.append(kindEntries);
    }
    return entries;
}

std::optional<OrphanedMeetingRecoveryCandidate>
makeCandidate(const QUuid& meetingID, const FileOperations::DirectoryEntry& directory,
              const FileOperations& fileOperations) {
    const QList<AssetFileEntry> entries = assetFileEntries(directory.path, fileOperations);
    // Has to come before the searches for the earliest and latest time below, which need at least
    // one entry.
    if (entries.isEmpty()) {
        return std::nullopt;
    }
    OrphanedMeetingRecoveryCandidate candidate{.meetingID = meetingID,
                                               .directoryURL = directory.path};
    // Searches the whole list instead of taking its ends, as the kinds follow one another:
    // microphone files from 10:00 and 10:30 followed by a system audio file from 09:59 give a
    // start of 09:59 and an end of 10:30.
    candidate.startedAt =
        std::ranges::min(entries, std::less{}, &AssetFileEntry::timestamp).timestamp;
    candidate.endedAt =
        std::ranges::max(entries, std::less{}, &AssetFileEntry::timestamp).timestamp;
    // Needs startedAt to be set already, since it is the last fallback.
    candidate.createdAt = timestamp(directory).value_or(candidate.startedAt);
    for (const AssetFileEntry& entry : entries) {
        candidate.assets.append(entry.asset);
        candidate.totalSizeBytes += entry.fileSizeBytes;
    }
    return candidate;
}

QString recoveredTitle(const QDateTime& startedAt, const LocalizedDateFormatter& formatter) {
    return QStringLiteral("Recovered live meeting ") +
           formatter.abbreviatedDateShortTime(startedAt);
}

QString sourceConfiguration(const QList<MeetingAsset>& assets) {
    // One live asset is enough: a folder with nothing but system audio also yields
    // "microphone+systemAudio".
    const bool live = std::ranges::any_of(assets, [](const MeetingAsset& asset) {
        return asset.kind == MeetingAssetKind::microphone ||
               asset.kind == MeetingAssetKind::systemAudio;
    });
    if (live) {
        return QStringLiteral("microphone+systemAudio");
    }
    // Without live audio the first asset's kind stands for the whole meeting. The empty check
    // guards first() for candidates that did not come from makeCandidate, which builds none
    // without assets.
    return assets.isEmpty() ? QString() : toRawValue(assets.first().kind);
}

qint64 assetFilesSize(const MeetingCaptureRecord& meeting, const FileOperations& fileOperations) {
    // Measured on disk at the time of the call, not taken from the candidate's earlier total. An
    // asset without attributes or size adds 0.
    qint64 total = 0;
    for (const MeetingAsset& asset : meeting.assets()) {
        const std::optional<FileOperations::DirectoryEntry> attributes =
            fileOperations.attributesOfItem(asset.identifier.toStdString());
        if (attributes) {
            total += attributes->fileSize.value_or(0);
        }
    }
    return total;
}

} // namespace

// Compared as exact text, so after a change of wording the records saved with the old text would
// no longer be selected for a retry.
const QString recoveredFailureReason = QStringLiteral(
    "Recovered orphaned live meeting assets. Retry processing to regenerate transcript and "
    "summary.");

QList<OrphanedMeetingRecoveryCandidate>
findOrphanedMeetingCandidates(const fs::path& meetingsDirectory,
                              const QSet<QUuid>& existingMeetingIDs,
                              const FileOperations& fileOperations) {
    const std::optional<QList<FileOperations::DirectoryEntry>> listing =
        fileOperations.contentsOfDirectory(meetingsDirectory);
    // An unreadable meetings folder gives the same result as one without orphans.
    if (!listing) {
        return {};
    }
    QList<OrphanedMeetingRecoveryCandidate> candidates;
    for (const FileOperations::DirectoryEntry& entry : *listing) {
        // Not following links: a link to a folder is no directory here.
        if (entry.isHidden || !entry.attributesReadable || !entry.isDirectory) {
            continue;
        }
        // The parsed value is compared with the known ids, not the folder's spelling. A folder
        // whose name does not parse is left alone.
        const std::optional<QUuid> meetingID =
            UUIDStringSupport::uuidFromString(fileName(entry.path));
        if (!meetingID || existingMeetingIDs.contains(*meetingID)) {
            continue;
        }
        if (std::optional<OrphanedMeetingRecoveryCandidate> candidate =
                makeCandidate(*meetingID, entry, fileOperations)) {
            candidates.append(std::move(*candidate));
        }
    }
    std::ranges::stable_sort(candidates, std::less{}, &OrphanedMeetingRecoveryCandidate::startedAt);
    return candidates;
}

QList<MeetingCaptureRecord> recover(const QList<OrphanedMeetingRecoveryCandidate>& candidates,
                                    MeetingCaptureStore& store,
                                    const LocalizedDateFormatter& formatter) {
    QList<MeetingCaptureRecord> recovered;
    for (const OrphanedMeetingRecoveryCandidate& candidate : candidates) {
        // Asks the store again, because the ids the scan worked with may be out of date by now.
        if (store.meeting(candidate.meetingID)) {
            continue;
        }
        MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
            recoveredTitle(candidate.startedAt, formatter), candidate.createdAt,
            candidate.startedAt, candidate.endedAt, MeetingCaptureStatus::failed,
            recoveredFailureReason, sourceConfiguration(candidate.assets), std::nullopt);
        // The record must take over the folder's UUID. Under any other id the folder would still
        // have no record, and the next scan would report it again.
        meeting.id = candidate.meetingID;
        meeting.setAssets(candidate.assets);
        // Done after the fields are filled in and before the store gets the record, so that what
        // is saved already has its search text.
        meeting.rebuildSearchableText();
        recovered.append(store.addMeeting(meeting));
    }
    return recovered;
}

MeetingCaptureStore::OrphanedAssetRecovery
orphanedAssetRecovery(std::shared_ptr<FileOperations> fileOperations) {
    // The callable holds a share in fileOperations, which therefore lives at least as long as the
    // callable does.
    return [fileOperations = std::move(fileOperations)](
               const fs::path& meetingsDirectory, const QSet<QUuid>& existingMeetingIDs,
               MeetingCaptureStore& store) -> QList<MeetingCaptureRecord> {
        const QList<OrphanedMeetingRecoveryCandidate> candidates =
            findOrphanedMeetingCandidates(meetingsDirectory, existingMeetingIDs, *fileOperations);
        if (candidates.isEmpty()) {
            return {};
        }
        // The formatter is the default argument, so LocalizedDateFormatter::current() is evaluated
        // at each recovery, not when the callable is made.
        return recover(candidates, store);
    };
}

QList<MeetingCaptureRecord> retryableRecoveredMeetings(
    const QList<MeetingCaptureRecord>& meetings, const std::optional<QSet<QUuid>>& meetingIDs,
    std::optional<qint64> maximumMeetingSizeBytes, const FileOperations& fileOperations) {
    QList<MeetingCaptureRecord> selected;
    for (const MeetingCaptureRecord& meeting : meetings) {
        // The tests that need only the record come first; the later ones consult the file system.
        if (meeting.failureReason != recoveredFailureReason) {
            continue;
        }
        // A given but empty set selects nothing, whereas no set at all lets each id through.
        if (meetingIDs && !meetingIDs->contains(meeting.id)) {
            continue;
        }
        if (!MeetingRetrySupport::retryAvailability(meeting, fileOperations).isAvailable()) {
            continue;
        }
        // A total equal to the limit passes: with a limit of 500 bytes, 500 stays and 501 is left
        // out.
        if (maximumMeetingSizeBytes &&
            assetFilesSize(meeting, fileOperations) > *maximumMeetingSizeBytes) {
            continue;
        }
        selected.append(meeting);
    }
    std::ranges::stable_sort(selected, std::less{}, [](const MeetingCaptureRecord& meeting) {
        return meeting.startedAt.value_or(meeting.createdAt);
    });
    return selected;
}

// The arguments taken by value live in the coroutine's frame across suspensions. meetingStore is
// only referenced and must outlive the task.
QCoro::Task<> retryProcessing(QList<QUuid> meetingIDs, MeetingCaptureStore& meetingStore,
                              AudioFileTranscriptionCoordinator transcriptionCoordinator,
                              MeetingSummarizationPipeline summarizationPipeline,
                              MeetingEntityExtractionPipeline entityExtractionPipeline,
                              MeetingLivePostProcessor::TranscriptionSettings settings,
                              std::shared_ptr<FileOperations> fileOperations) {
    const MeetingLivePostProcessor postProcessor(
        meetingStore, std::move(transcriptionCoordinator), std::move(summarizationPipeline),
        std::move(entityExtractionPipeline), std::move(settings));
    for (const QUuid& meetingID : meetingIDs) {
        // Looked up on each turn, not once up front, since records may change or vanish while an
        // earlier meeting is being processed.
        const std::optional<MeetingCaptureRecord> meeting = meetingStore.meeting(meetingID);
        if (!meeting ||
            !MeetingRetrySupport::retryAvailability(*meeting, *fileOperations).isAvailable()) {
            continue;
        }
        // Follows the availability check, so a skipped meeting keeps its failure reason and state.
        meetingStore.modify(meetingID, &MeetingRetrySupport::prepareForRetry);
        QCoro::Task<> processing = postProcessor.process(meetingID);
        // Awaited inside the loop, so the next meeting is not touched until this one has finished.
        co_await std::move(processing);
    }
}

} // namespace velmora::MeetingRecoverySupport
