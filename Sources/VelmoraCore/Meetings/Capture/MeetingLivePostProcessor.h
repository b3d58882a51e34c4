#pragma once

#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Library/Meetings/MeetingAsset.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionPipeline.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmora {

class MeetingCaptureStore;

// Turns a captured live meeting into its results: the microphone track
// ("You") and then the system-audio track ("Remote/System") are transcribed
// one after the other through one file transcription coordinator; the tracks
// that produced text are kept, a capture where only one side spoke is marked
// incomplete, and a quality gate decides whether a summary (template hints
// only, no provider) and the participants, action items and topics are drawn.
// The meeting ends ready (with a review reason when the gate held the
// summary back) or failed when neither track produced text; a failed
// meeting's reason then keeps the words of the engine errors behind it.
//
// Each status is written as it changes, so the meeting list follows the run.
// Every write goes through the store's modify(), so edits made elsewhere
// while a track transcribes are kept, and a meeting deleted meanwhile stays
// deleted: the run ends there. No library records are made.
//
// Keeps no state between runs; one processor may process several meetings
// one after another. Must outlive the tasks it returns. Logs under
// "com.dantrel.MeetingLivePostProcessor". Main thread only.
class MeetingLivePostProcessor {
public:
    using CoordinatorFactory = std::function<AudioFileTranscriptionCoordinator()>;

    // What every track is transcribed with.
    struct TranscriptionSettings {
        // None: automatic detection.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
    };

    // The factory is called once per processed meeting.
    MeetingLivePostProcessor(MeetingCaptureStore& meetingStore,
                             CoordinatorFactory transcriptionCoordinatorFactory,
                             MeetingSummarizationPipeline summarizationPipeline,
                             MeetingEntityExtractionPipeline entityExtractionPipeline,
                             TranscriptionSettings settings);
    // Every meeting uses this one coordinator.
    MeetingLivePostProcessor(MeetingCaptureStore& meetingStore,
                             AudioFileTranscriptionCoordinator transcriptionCoordinator,
                             MeetingSummarizationPipeline summarizationPipeline,
                             MeetingEntityExtractionPipeline entityExtractionPipeline,
                             TranscriptionSettings settings);

    // Processes the meeting when it is captured; any other status, or no
    // such meeting, is logged and nothing changes. Never throws: every
    // outcome is written to the meeting and the log.
    QCoro::Task<> process(QUuid meetingID) const;

    // "Dantrel couldn't transcribe either live meeting track."
    static QString noTranscriptFailureReason();
    // That sentence, then on lines of their own the words of the engine
    // errors the tracks failed with (each once), so the meeting keeps why
    // the engine failed; the sentence alone without any.
    static QString noTranscriptFailureReason(const QStringList& engineFailures);
    // "Transcript quality needs review before summary or action extraction."
    static const QString qualityReviewFailureReason;

private:
    // What transcribing one track came to.
    struct TrackRun {
        // None without an asset. A failed transcription gives an artifact
        // with empty text and a processingFailed report.
        std::optional<MeetingTranscriptArtifact> artifact;
        // The description of the on-device engine's error (Whisper,
        // Parakeet) the track failed with; none when it did not fail, or
        // failed otherwise (unreadable, silent or too short audio, a
        // cancellation, any other error).
        std::optional<QString> engineFailure;
    };

    QCoro::Task<TrackRun> transcribeAsset(std::optional<MeetingAsset> asset,
                                          MeetingTranscriptSourceRole role, QString label,
                                          AudioFileTranscriptionCoordinator coordinator) const;
    // When exactly one of two present tracks has text, every kept artifact
    // becomes incompleteCapture with one issue naming the silent side.
    static QList<MeetingTranscriptArtifact> markIncompleteCaptureIfNeeded(
        QList<MeetingTranscriptArtifact> artifacts,
        const std::optional<MeetingTranscriptArtifact>& microphoneArtifact,
        const std::optional<MeetingTranscriptArtifact>& systemAudioArtifact);
    // Applies the change to the stored meeting and refreshes the local copy.
    // False when the meeting no longer exists; a failed save is logged by the
    // store, and the change is then applied to the local copy only.
    bool update(MeetingCaptureRecord& meeting,
                const std::function<void(MeetingCaptureRecord&)>& change) const;

    MeetingCaptureStore& meetingStore_;
    CoordinatorFactory transcriptionCoordinatorFactory_;
    MeetingSummarizationPipeline summarizationPipeline_;
    MeetingEntityExtractionPipeline entityExtractionPipeline_;
    TranscriptionSettings settings_;
};

} // namespace velmora
