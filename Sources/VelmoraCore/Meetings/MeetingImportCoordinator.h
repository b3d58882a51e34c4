#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionPipeline.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class MeetingCaptureStore;
class TranscriptionHistoryManager;

// Turns an audio or video file the user picked into a meeting, and runs an
// imported meeting again from its preserved copy.
//
// An import creates the meeting at once (processing, source "importedFile"),
// copies the picked file into the meeting's folder (never moving or changing
// it), keeps the meetings folder under its storage cap without touching this
// meeting, transcribes the copy, stores the transcript as a library record
// ("Meeting Import") and as the meeting's one transcript, and, when the
// transcript passes the quality gate, adds a summary and the participants,
// action items and topics. Every outcome leaves the meeting ready (maybe held
// for review) or failed with a reason, and the copy stays for a retry.
//
// A reprocess builds all new results apart from the meeting and replaces
// them in one write at the end, so a failed or cancelled run leaves a ready
// meeting exactly as it was.
//
// Every step is written to the stored meeting through the store's modify(),
// so edits made elsewhere during a long wait are kept. Cancellation comes
// through the stop token, which reaches the transcription. Holds only its
// collaborators; must outlive the tasks it returns. Logs under
// "com.dantrel.MeetingImport". Main thread only.
class MeetingImportCoordinator {
public:
    using Clock = std::function<QDateTime()>;

    // One file to import.
    struct ImportRequest {
        // The picked file; copied, never moved or changed.
        std::filesystem::path from{};
        // May be blank: the file's name without extension is used then.
        QString title{};
        std::optional<QUuid> templateId{};
        // None: automatic detection.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
        // None for the standard processing.
        std::optional<TranscriptionReprocessProfile> initialReprocessProfile{};
        // Called once with the new meeting, right after it was first saved
        // and before any file work.
        std::function<void(const MeetingCaptureRecord&)> onMeetingCreated{};
    };

    // One retry (no recommendation) or reprocess of an imported meeting.
    struct ReprocessRequest {
        std::optional<TranscriptionReprocessRecommendation> recommendation{};
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
    };

    // now gives the current time (the system clock when empty); the copy of
    // a picked file goes through fileOperations.
    MeetingImportCoordinator(MeetingCaptureStore& meetingStore,
                             TranscriptionHistoryManager& historyManager,
                             MeetingAssetStore meetingAssetStore,
                             AudioFileTranscriptionCoordinator transcriptionCoordinator,
                             MeetingSummarizationPipeline summarizationPipeline,
                             MeetingEntityExtractionPipeline entityExtractionPipeline, Clock now,
                             std::shared_ptr<FileOperations> fileOperations);

    // "Meeting import was cancelled. Source audio was preserved for retry."
    static const QString cancelledImportFailureReason;
    // "No imported source audio is available for reprocessing."
    static const QString noImportedSourceText;
    // "The imported source audio could not be found."
    static const QString missingImportedSourceText;

    // The new meeting, ready. A failed reservation, copy, storage cap or
    // transcription leaves the meeting failed with the error's description
    // and rethrows it; a cancellation leaves it failed with
    // cancelledImportFailureReason and throws a new CancellationError. A
    // failed summary is logged and the meeting is ready without one. The
    // copy runs on a worker thread; the main thread only waits for it.
    QCoro::Task<MeetingCaptureRecord> importMeeting(ImportRequest request,
                                                    std::stop_token stopToken = {});

    // The meeting with its new results. Without an importedFile asset, or
    // when its file is gone, throws TranscriptionError transcriptionFailed
    // (noImportedSourceText, missingImportedSourceText) and changes nothing.
    // A failing transcription or summary, or a cancellation, leaves a ready
    // meeting as it was and marks any other failed, then throws as the
    // import does. The meeting shows no intermediate status.
    QCoro::Task<MeetingCaptureRecord> reprocessImportedMeeting(MeetingCaptureRecord meeting,
                                                               ReprocessRequest request,
                                                               std::stop_token stopToken = {});

private:
    // What a reprocess run produced, before it is committed.
    struct ReprocessResults;

    // Steps from the reservation to the transcription; any failure here
    // fails the import. copy is set once the picked file was copied.
    QCoro::Task<AudioFileTranscriptionOutput> copyAndTranscribe(MeetingCaptureRecord& meeting,
                                                                const ImportRequest& request,
                                                                std::filesystem::path& copy,
                                                                std::stop_token stopToken);
    QCoro::Task<std::filesystem::path> copySource(std::filesystem::path source,
                                                  std::filesystem::path destination) const;
    void enforceStorageLimit(const QUuid& meetingID) const;
    QCoro::Task<> finishImport(MeetingCaptureRecord& meeting, AudioFileTranscriptionOutput output,
                               std::filesystem::path sourceFile, QDateTime startedAt);
    QCoro::Task<ReprocessResults> runReprocess(MeetingCaptureRecord meeting,
                                               std::filesystem::path source,
                                               ReprocessRequest request, std::stop_token stopToken);
    MeetingCaptureRecord commitReprocess(MeetingCaptureRecord meeting, ReprocessResults results,
                                         const std::filesystem::path& source,
                                         const ReprocessRequest& request);
    void applyPreflightWarning(MeetingCaptureRecord& meeting,
                               const TranscriptionImportDiagnosticsReport& report);
    // Marks the meeting failed and throws: a new CancellationError for a
    // cancellation, else the failure itself.
    [[noreturn]] void failRun(MeetingCaptureRecord& meeting, const std::exception_ptr& failure,
                              const std::stop_token& stopToken);
    // The library record of a transcription, or none when it could not be
    // saved.
    std::optional<QUuid> addLibraryRecord(const AudioFileTranscriptionOutput& output,
                                          const std::filesystem::path& sourceFile,
                                          const QString& modeName);
    MeetingTranscriptArtifact transcriptArtifact(const AudioFileTranscriptionOutput& output,
                                                 QString sourceLabel) const;
    bool update(MeetingCaptureRecord& meeting,
                const std::function<void(MeetingCaptureRecord&)>& change) const;

    static bool isCancellation(const std::exception_ptr& failure, const std::stop_token& stopToken);

    MeetingCaptureStore& meetingStore_;
    TranscriptionHistoryManager& historyManager_;
    MeetingAssetStore meetingAssetStore_;
    AudioFileTranscriptionCoordinator transcriptionCoordinator_;
    MeetingSummarizationPipeline summarizationPipeline_;
    MeetingEntityExtractionPipeline entityExtractionPipeline_;
    Clock now_;
    std::shared_ptr<FileOperations> fileOperations_;
};

} // namespace velmora
