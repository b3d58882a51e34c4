#pragma once

#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Capture/MeetingLivePostProcessor.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/OrphanedMeetingRecoveryCandidate.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>

// Brings back meetings whose audio survived on disk without a record (the
// application stopped between writing the audio and saving the meeting), as
// failed meetings that can be processed again. Reads the file system only:
// nothing here writes, moves or deletes a file.
namespace velmora::MeetingRecoverySupport {

// "Recovered orphaned live meeting assets. Retry processing to regenerate
// transcript and summary." Every rebuilt meeting carries it, and the batch
// selection knows rebuilt meetings by it.
extern const QString recoveredFailureReason;

// The folders directly in meetingsDirectory that are named by a UUID no
// record in existingMeetingIDs carries and hold at least one audio file in
// their "microphone", "systemAudio", "importedFile" or "mixedOutput" folder;
// earliest start first. Symbolic links (as meeting folders, kind folders or
// files) are never followed. Never fails: whatever cannot be read is left
// out.
QList<OrphanedMeetingRecoveryCandidate>
findOrphanedMeetingCandidates(const std::filesystem::path& meetingsDirectory,
                              const QSet<QUuid>& existingMeetingIDs,
                              const FileOperations& fileOperations);

// Adds one failed meeting per candidate, each saved on its own, titled
// "Recovered live meeting <start>" with the start in the formatter's
// abbreviated date and short time. A candidate whose id already has a
// meeting is skipped. Returns the added records in candidate order.
QList<MeetingCaptureRecord>
recover(const QList<OrphanedMeetingRecoveryCandidate>& candidates, MeetingCaptureStore& store,
        const LocalizedDateFormatter& formatter = LocalizedDateFormatter::current());

// The store's start-up recovery: the scan through fileOperations, then the
// rebuild when anything was found.
MeetingCaptureStore::OrphanedAssetRecovery
orphanedAssetRecovery(std::shared_ptr<FileOperations> fileOperations);

// The rebuilt meetings among meetings that can be retried now, oldest start
// (else creation) first: only those with exactly recoveredFailureReason,
// only the ids given (when given), only those whose source audio is there,
// and only those whose asset files add up to at most the limit (when
// given).
QList<MeetingCaptureRecord> retryableRecoveredMeetings(
    const QList<MeetingCaptureRecord>& meetings, const std::optional<QSet<QUuid>>& meetingIDs,
    std::optional<qint64> maximumMeetingSizeBytes, const FileOperations& fileOperations);

// Resets and processes the meetings one after another, in the given order,
// through one live post-processor over the coordinator and the pipelines.
// Meetings that are missing or cannot be retried (their source audio checked
// through fileOperations) are skipped silently.
QCoro::Task<> retryProcessing(QList<QUuid> meetingIDs, MeetingCaptureStore& meetingStore,
                              AudioFileTranscriptionCoordinator transcriptionCoordinator,
                              MeetingSummarizationPipeline summarizationPipeline,
                              MeetingEntityExtractionPipeline entityExtractionPipeline,
                              MeetingLivePostProcessor::TranscriptionSettings settings,
                              std::shared_ptr<FileOperations> fileOperations);

} // namespace velmora::MeetingRecoverySupport
