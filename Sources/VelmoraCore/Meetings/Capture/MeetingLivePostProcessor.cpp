/*
 * Turns a captured meeting's two audio tracks into transcripts, a summary and extracted entities,
 * storing its progress as status changes on the meeting record. A run reads the meeting from the
 * store, transcribes the microphone track and then the system-audio track, keeps the transcripts
 * that hold text and passes them through a quality gate. The outcome is failed when no text came
 * back, ready with a failure reason when the gate refuses the transcripts, or ready with the
 * results. Status and results are written through one update helper, and a false answer from it
 * while work remains ends the run.
 */
#include "MeetingLivePostProcessor.h"

#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Meetings/MeetingProcessingRules.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(postProcessorLog, "com.dantrel.MeetingLivePostProcessor")

const QString microphoneLabel = QStringLiteral("You");
const QString systemAudioLabel = QStringLiteral("Remote/System");

QString idText(const QUuid& id) {
    return UUIDStringSupport::canonicalString(id);
}

// Whitespace counts as no text, so a transcript of only spaces or line breaks is treated like a
// failed track.
bool hasText(const MeetingTranscriptArtifact& artifact) {
    return !artifact.text.trimmed().isEmpty();
}

// The words of a track's failure worth keeping with the meeting: an
// on-device engine's own error (a model that will not load, a decoder that
// failed); none for audio that could not be read or held no speech, which
// the failure reason already covers, for a cancelled run, and for any
// other error.
std::optional<QString> engineFailureWords(const std::exception_ptr& failure) {
    // Rethrowing lets the catch clauses pick the words by exception type. The pointer must not be
    // null, which holds because the caller takes it inside its own catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const WhisperError& error) {
        return QString::fromUtf8(error.what());
    } catch (const kestrune::ASRError& error) {
        return QString::fromUtf8(error.what());
    } catch (const kestrune::AsrModelsError& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return std::nullopt;
}

// With several assets of one kind the first in list order wins. The result is a copy, so it does
// not depend on the list staying alive.
std::optional<MeetingAsset> firstAsset(const QList<MeetingAsset>& assets, MeetingAssetKind kind) {
    const auto found = std::ranges::find(assets, kind, &MeetingAsset::kind);
    return found == assets.end() ? std::nullopt : std::optional<MeetingAsset>(*found);
}

// Drops what is derived from transcripts, so a meeting that ends without a summary step shows no
// results from other text. Transcripts, status and failure reason are left to the caller.
void clearResults(MeetingCaptureRecord& meeting) {
    meeting.setSummaryArtifacts({});
    meeting.setParticipants({});
    meeting.setActionItems({});
    meeting.setTopics({});
}

void logCompletion(const MeetingCaptureRecord& meeting) {
    qCInfo(postProcessorLog).noquote()
        << QStringLiteral(
               "Post-processing complete for meeting %1 with %2 transcript artifacts, %3 action "
               "items")
               .arg(idText(meeting.id))
               .arg(meeting.transcriptArtifacts().size())
               .arg(meeting.actionItems().size());
}

} // namespace

const QString MeetingLivePostProcessor::qualityReviewFailureReason =
    MeetingProcessingRules::qualityReviewFailureReason();

QString MeetingLivePostProcessor::noTranscriptFailureReason() {
    return AppBranding::displayName +
           QStringLiteral(" couldn't transcribe either live meeting track.");
}

// The general reason comes first, then each distinct engine message on its own line. If both
// tracks fail with the same model error, the text has two lines, not three.
QString MeetingLivePostProcessor::noTranscriptFailureReason(const QStringList& engineFailures) {
    QStringList lines{noTranscriptFailureReason()};
    for (const QString& words : engineFailures) {
        if (!lines.contains(words)) {
            lines.append(words);
        }
    }
    return lines.join(u'\n');
}

MeetingLivePostProcessor::MeetingLivePostProcessor(
    MeetingCaptureStore& meetingStore, CoordinatorFactory transcriptionCoordinatorFactory,
    MeetingSummarizationPipeline summarizationPipeline,
    MeetingEntityExtractionPipeline entityExtractionPipeline, TranscriptionSettings settings)
    : meetingStore_(meetingStore)
    , transcriptionCoordinatorFactory_(std::move(transcriptionCoordinatorFactory))
    , summarizationPipeline_(std::move(summarizationPipeline))
    , entityExtractionPipeline_(std::move(entityExtractionPipeline))
    , settings_(std::move(settings)) {}

// Wraps the given coordinator in a factory that returns a copy of it at each call, so both
// constructors lead to the same code in process().
MeetingLivePostProcessor::MeetingLivePostProcessor(
    MeetingCaptureStore& meetingStore, AudioFileTranscriptionCoordinator transcriptionCoordinator,
    MeetingSummarizationPipeline summarizationPipeline,
    MeetingEntityExtractionPipeline entityExtractionPipeline, TranscriptionSettings settings)
    : MeetingLivePostProcessor(
          meetingStore, [coordinator = std::move(transcriptionCoordinator)] { return coordinator; },
          std::move(summarizationPipeline), std::move(entityExtractionPipeline),
          std::move(settings)) {}

bool MeetingLivePostProcessor::update(
    MeetingCaptureRecord& meeting, const std::function<void(MeetingCaptureRecord&)>& change) const {
    return MeetingProcessingRules::updateStoredMeeting(meetingStore_, meeting, change);
}

// The id is taken by value because the coroutine outlives the call that starts it. The processor
// and the meeting store must stay alive until the task finishes, since both are used after
// suspension points.
QCoro::Task<> MeetingLivePostProcessor::process(QUuid meetingID) const {
    std::optional<MeetingCaptureRecord> found = meetingStore_.meeting(meetingID);
    if (!found) {
        qCCritical(postProcessorLog).noquote()
            << QStringLiteral("Post-processor could not find meeting %1").arg(idText(meetingID));
        co_return;
    }
    // Only a captured meeting is processed. The first update below moves the status on, so a later
    // call that finds the meeting transcribing, ready or failed leaves it untouched.
    if (found->statusRawValue != toRawValue(MeetingCaptureStatus::captured)) {
        qCCritical(postProcessorLog).noquote()
            << QStringLiteral("Meeting %1 is not in captured status, skipping post-processing")
                   .arg(idText(meetingID));
        co_return;
    }
    MeetingCaptureRecord meeting = std::move(*found);
    const QList<MeetingAsset> assets = meeting.assets();
    const std::optional<MeetingAsset> microphoneAsset =
        firstAsset(assets, MeetingAssetKind::microphone);
    const std::optional<MeetingAsset> systemAudioAsset =
        firstAsset(assets, MeetingAssetKind::systemAudio);

    // Stored before any audio work, so the meeting shows as transcribing during the long part and
    // carries no reason from an earlier failure.
    const bool started = update(meeting, [](MeetingCaptureRecord& record) {
        record.failureReason.reset();
        record.setStatus(MeetingCaptureStatus::transcribing);
    });
    if (!started) {
        co_return;
    }

    // Asked for once per run and only after the meeting was marked as transcribing; both tracks
    // use copies of this coordinator.
    const AudioFileTranscriptionCoordinator coordinator = transcriptionCoordinatorFactory_();
    QCoro::Task<TrackRun> microphoneTask = transcribeAsset(
        microphoneAsset, MeetingTranscriptSourceRole::you, microphoneLabel, coordinator);
    const TrackRun microphoneRun = co_await std::move(microphoneTask);
    // QCoro tasks start running when they are created, so this one is made only after the
    // microphone run has been awaited. Creating both first would let the two transcriptions
    // overlap.
    QCoro::Task<TrackRun> systemAudioTask = transcribeAsset(
        systemAudioAsset, MeetingTranscriptSourceRole::remoteSystem, systemAudioLabel, coordinator);
    const TrackRun systemAudioRun = co_await std::move(systemAudioTask);
    const std::optional<MeetingTranscriptArtifact>& microphoneArtifact = microphoneRun.artifact;
    const std::optional<MeetingTranscriptArtifact>& systemAudioArtifact = systemAudioRun.artifact;

    QList<MeetingTranscriptArtifact> kept;
    for (const std::optional<MeetingTranscriptArtifact>& track :
         {microphoneArtifact, systemAudioArtifact}) {
        if (track && hasText(*track)) {
            kept.append(*track);
        }
    }
    // The unfiltered artifacts are passed along with the kept ones, because a track without text
    // is already gone from the kept list and its absence could not be told from a track that was
    // never recorded.
    kept = markIncompleteCaptureIfNeeded(std::move(kept), microphoneArtifact, systemAudioArtifact);

    // Reached when neither track gave text, whether its asset was missing, its transcription threw
    // or it returned only whitespace. Engine messages are gathered microphone first, which fixes
    // their order in the failure reason.
    if (kept.isEmpty()) {
        qCCritical(postProcessorLog).noquote()
            << QStringLiteral("Both tracks produced no transcript for meeting %1")
                   .arg(idText(meetingID));
        QStringList engineFailures;
        for (const TrackRun* run : {&microphoneRun, &systemAudioRun}) {
            if (run->engineFailure) {
                engineFailures.append(*run->engineFailure);
            }
        }
        update(meeting, [&engineFailures](MeetingCaptureRecord& record) {
            record.setTranscriptArtifacts({});
            clearResults(record);
            record.failureReason = noTranscriptFailureReason(engineFailures);
            record.setStatus(MeetingCaptureStatus::failed);
        });
        co_return;
    }

    // Transcripts that fail the gate are still stored and searchable. The meeting ends as ready,
    // not failed, with the reason set, and neither summary nor entities are generated.
    if (!MeetingProcessingRules::passesQualityGate(kept)) {
        const bool stored = update(meeting, [&kept](MeetingCaptureRecord& record) {
            record.setTranscriptArtifacts(kept);
            clearResults(record);
            record.failureReason = qualityReviewFailureReason;
            record.setStatus(MeetingCaptureStatus::ready);
            record.rebuildSearchableText();
        });
        if (stored) {
            logCompletion(meeting);
        }
        co_return;
    }

    // Transcripts are stored before summarizing starts, so they are already in the record if a
    // later step does not complete.
    const bool summarizing = update(meeting, [&kept](MeetingCaptureRecord& record) {
        record.setTranscriptArtifacts(kept);
        record.setStatus(MeetingCaptureStatus::summarizing);
    });
    if (!summarizing) {
        co_return;
    }

    const std::optional<MeetingSummarizationConfiguration> configuration =
        MeetingProcessingRules::templateSummaryConfiguration(meeting);
    const QDateTime summaryCreatedAt = QDateTime::currentDateTimeUtc();
    // Stays empty when summarizing throws a standard exception. The run then goes on, and the
    // meeting can still become ready with its entities.
    std::optional<MeetingSummaryArtifact> summary;
    try {
        QCoro::Task<MeetingSummaryArtifact> drafting =
            summarizationPipeline_.summarize(kept, configuration, summaryCreatedAt);
        summary = co_await std::move(drafting);
    } catch (const std::exception&) {
        qCCritical(postProcessorLog).noquote()
            << QStringLiteral("Summary generation failed for meeting %1: %2")
                   .arg(idText(meetingID), redacted);
    }
    // Set on the local record first so that the extraction below receives the meeting with its new
    // summary; the final update sets it again together with the entities.
    if (summary) {
        meeting.setSummaryArtifacts({*summary});
    }

    QCoro::Task<MeetingEntityExtractionResult> extracting =
        entityExtractionPipeline_.extract(meeting, std::nullopt);
    const MeetingEntityExtractionResult entities = co_await std::move(extracting);

    const bool finished = update(meeting, [&summary, &entities](MeetingCaptureRecord& record) {
        if (summary) {
            record.setSummaryArtifacts({*summary});
        }
        record.setParticipants(entities.participants);
        record.setActionItems(entities.actionItems);
        record.setTopics(entities.topics);
        record.setStatus(MeetingCaptureStatus::ready);
        record.failureReason.reset();
        record.rebuildSearchableText();
    });
    if (finished) {
        logCompletion(meeting);
    }
}

// Arguments are taken by value because they are used across a suspension. No asset gives an empty
// TrackRun, while a failed transcription gives an artifact without text;
// markIncompleteCaptureIfNeeded relies on that difference.
QCoro::Task<MeetingLivePostProcessor::TrackRun>
MeetingLivePostProcessor::transcribeAsset(std::optional<MeetingAsset> asset,
                                          MeetingTranscriptSourceRole role, QString label,
                                          AudioFileTranscriptionCoordinator coordinator) const {
    if (!asset) {
        co_return TrackRun{};
    }
    MeetingTranscriptArtifact artifact;
    std::optional<QString> engineFailure;
    artifact.id = QUuid::createUuid();
    artifact.sourceLabel = label;
    artifact.sourceRole = role;

    AudioFileTranscriptionCoordinator::Request request{
        .inputURL = std::filesystem::path(asset->identifier.toStdString()),
        .language = settings_.language,
        .backendDisplayName = settings_.backendDisplayName,
        .modelName = settings_.modelName,
        .processingOptions = settings_.processingOptions,
        .retentionPolicy = AudioFileRetentionPolicy::managedCopy,
        .batchWorkload = BatchTranscriptionWorkload::meetingTrack(std::nullopt),
    };
    try {
        QCoro::Task<AudioFileTranscriptionOutput> transcription =
            coordinator.transcribeFile(std::move(request));
        const AudioFileTranscriptionOutput output = co_await std::move(transcription);
        artifact.text = output.text;
        artifact.rawText = output.rawText;
        artifact.language = output.language;
        artifact.qualityReport = output.qualityReport;
        artifact.reprocessRecommendations = output.reprocessRecommendations;
    } catch (const std::exception& error) {
        // The log gets only the redacted placeholder, while the error's words go into the quality
        // report kept with the artifact.
        const QString description = QString::fromUtf8(error.what());
        qCCritical(postProcessorLog).noquote()
            << QStringLiteral("Transcription of %1 track failed: %2").arg(label, redacted);
        // Must be called inside this handler, because std::current_exception() is null once the
        // handler has been left.
        engineFailure = engineFailureWords(std::current_exception());
        // No language was detected, so the requested one is recorded. The text stays empty, which
        // keeps this artifact out of the stored transcripts.
        artifact.language = settings_.language;
        artifact.qualityReport = {
            .state = TranscriptQualityState::processingFailed,
            .issues = {{.kind = TranscriptionQualityIssueKind::emptyTranscript,
                        .message = QStringLiteral("Track transcription failed: ") + description}},
        };
    }
    artifact.createdAt = QDateTime::currentDateTimeUtc();
    co_return TrackRun{std::move(artifact), std::move(engineFailure)};
}

// Marks the surviving transcript when both tracks were recorded but just one gave text. With
// "Hello" from the microphone and blank system audio, the microphone transcript is kept and its
// report says that Remote/System audio gave nothing meaningful.
QList<MeetingTranscriptArtifact> MeetingLivePostProcessor::markIncompleteCaptureIfNeeded(
    QList<MeetingTranscriptArtifact> artifacts,
    const std::optional<MeetingTranscriptArtifact>& microphoneArtifact,
    const std::optional<MeetingTranscriptArtifact>& systemAudioArtifact) {
    if (artifacts.isEmpty() || !microphoneArtifact || !systemAudioArtifact) {
        return artifacts;
    }
    const bool microphoneHasText = hasText(*microphoneArtifact);
    // Equal answers mean both tracks have text here, since two blank tracks would have left the
    // list empty and returned above.
    if (microphoneHasText == hasText(*systemAudioArtifact)) {
        return artifacts;
    }
    const QString message =
        microphoneHasText
            ? QStringLiteral("Remote/System audio did not produce a meaningful transcript.")
            : QStringLiteral("Microphone audio did not produce a meaningful transcript.");
    // The earlier quality report is replaced as a whole, not extended, and segments, import
    // diagnostics and the applied reprocess profile are dropped. This happens before the quality
    // gate, which therefore judges the incomplete-capture report.
    for (MeetingTranscriptArtifact& artifact : artifacts) {
        artifact.qualityReport = {
            .state = TranscriptQualityState::incompleteCapture,
            .issues = {{.kind = TranscriptionQualityIssueKind::incompleteCapture,
                        .message = message}},
        };
        artifact.importDiagnostics.reset();
        artifact.segments.clear();
        artifact.appliedReprocessProfile.reset();
    }
    return artifacts;
}

} // namespace velmora
