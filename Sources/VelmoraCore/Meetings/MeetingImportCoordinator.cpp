/*
 * Turns an audio file into a stored meeting and processes such a meeting again from its kept copy.
 * An import adds the record first, then copies, transcribes, summarizes and extracts, saving
 * progress to the store as it goes. A reprocess gathers its results in memory and writes them in
 * one commit, so a failure before that leaves the old results in place. In both, the quality gate
 * decides whether a transcript gets a summary and entities at all. The coroutines use this object
 * and its two referenced stores across suspensions, so all of them must outlive a run.
 */
#include "MeetingImportCoordinator.h"

#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/MeetingImportPreflightWarningSupport.h"
#include "VelmoraCore/Meetings/MeetingProcessingRules.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/MeetingStorageLimitError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(importLog, "com.dantrel.MeetingImport")

namespace fs = std::filesystem;

const QString importedSourceConfiguration = QStringLiteral("importedFile");
const QString importedFileLabel = QStringLiteral("Imported file");
const QString importModeName = QStringLiteral("Meeting Import");
const QString reprocessModeName = QStringLiteral("Meeting Reprocess");

QString pathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The title trimmed; when nothing is left, the picked file's name without
// its extension.
QString normalizedTitle(const QString& title, const fs::path& fallbackURL) {
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    return QString::fromStdString(fallbackURL.stem().string());
}

// The extension after the last full stop of the file name, without it; a
// name without one (or a dot file's name) has none.
QString pathExtension(const fs::path& file) {
    // The extension comes with its dot, so "talk.final.m4a" gives ".m4a" and then "m4a". Removing
    // from an empty string changes nothing.
    return QString::fromStdString(file.extension().string()).remove(0, 1);
}

// A task that is already complete, for a callback that must return one but has nothing to wait
// for.
QCoro::Task<> finished() {
    co_return;
}

// Drops what was derived from a transcript and leaves the transcript itself. Used when the quality
// gate rejects a transcript, so no summary or topics of an earlier one stay beside it.
void clearResults(MeetingCaptureRecord& meeting) {
    meeting.setSummaryArtifacts({});
    meeting.setParticipants({});
    meeting.setActionItems({});
    meeting.setTopics({});
}

} // namespace

// Carries everything a reprocess produced from runReprocess to commitReprocess. The summary is set
// whenever heldBack is false, and the commit dereferences it on that ground; when heldBack is
// true, summary and entities stay empty.
struct MeetingImportCoordinator::ReprocessResults {
    AudioFileTranscriptionOutput output;
    MeetingTranscriptArtifact candidate;
    bool heldBack = false;
    std::optional<MeetingSummaryArtifact> summary;
    MeetingEntityExtractionResult entities;
};

const QString MeetingImportCoordinator::cancelledImportFailureReason =
    QStringLiteral("Meeting import was cancelled. Source audio was preserved for retry.");
const QString MeetingImportCoordinator::noImportedSourceText =
    QStringLiteral("No imported source audio is available for reprocessing.");
const QString MeetingImportCoordinator::missingImportedSourceText =
    QStringLiteral("The imported source audio could not be found.");

// The two stores are kept as references and must outlive the coordinator. An empty clock is
// replaced by the current UTC time, so now_ can be called without a check.
MeetingImportCoordinator::MeetingImportCoordinator(
    MeetingCaptureStore& meetingStore, TranscriptionHistoryManager& historyManager,
    MeetingAssetStore meetingAssetStore, AudioFileTranscriptionCoordinator transcriptionCoordinator,
    MeetingSummarizationPipeline summarizationPipeline,
    MeetingEntityExtractionPipeline entityExtractionPipeline, Clock now,
    std::shared_ptr<FileOperations> fileOperations)
    : meetingStore_(meetingStore)
    , historyManager_(historyManager)
    , meetingAssetStore_(std::move(meetingAssetStore))
    , transcriptionCoordinator_(std::move(transcriptionCoordinator))
    , summarizationPipeline_(std::move(summarizationPipeline))
    , entityExtractionPipeline_(std::move(entityExtractionPipeline))
    , now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , fileOperations_(std::move(fileOperations)) {}

QCoro::Task<MeetingCaptureRecord>
MeetingImportCoordinator::importMeeting(ImportRequest request, std::stop_token stopToken) {
    // Serves as creation and start time, and finishImport later adds the audio's length to it to
    // get the end.
    const QDateTime startedAt = now_();
    const MeetingCaptureRecord created =
        MeetingCaptureRecord::make(normalizedTitle(request.title, request.from), startedAt,
                                   startedAt, std::nullopt, MeetingCaptureStatus::processing,
                                   std::nullopt, importedSourceConfiguration, request.templateId);
    // The record is stored and announced before any file work, so a run that fails early still has
    // a meeting to carry the failure reason.
    MeetingCaptureRecord meeting = meetingStore_.addMeeting(created);
    if (request.onMeetingCreated) {
        request.onMeetingCreated(meeting);
    }

    fs::path copy;
    std::optional<AudioFileTranscriptionOutput> output;
    std::exception_ptr failure;
    try {
        QCoro::Task<AudioFileTranscriptionOutput> transcription =
            copyAndTranscribe(meeting, request, copy, stopToken);
        output = co_await std::move(transcription);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // failRun does not return, it throws. That is why output can be dereferenced below without
        // a check.
        failRun(meeting, failure, stopToken);
    }

    QCoro::Task<> finishing = finishImport(meeting, std::move(*output), copy, startedAt);
    co_await std::move(finishing);
    co_return meeting;
}

// Meeting and copy are references into importMeeting's frame, which stays alive because it awaits
// this task. The copy's path goes back that way, since the return value carries the transcription.
QCoro::Task<AudioFileTranscriptionOutput>
MeetingImportCoordinator::copyAndTranscribe(MeetingCaptureRecord& meeting,
                                            const ImportRequest& request, fs::path& copy,
                                            std::stop_token stopToken) {
    const fs::path reserved = meetingAssetStore_.reserveAssetURL(
        meeting.id, MeetingAssetKind::importedFile, pathExtension(request.from));
    QCoro::Task<fs::path> copying = copySource(request.from, reserved);
    copy = co_await std::move(copying);

    const MeetingAsset asset{
        .id = QUuid::createUuid(),
        .kind = MeetingAssetKind::importedFile,
        .identifier = pathText(copy),
        .displayName = QString::fromStdString(request.from.filename().string()),
        .createdAt = now_(),
    };
    // Attached before the transcription starts, so a run that fails or is cancelled later leaves
    // the audio on the record, where reprocessImportedMeeting looks for it on a retry.
    update(meeting, [&asset](MeetingCaptureRecord& record) { record.setAssets({asset}); });

    // Runs once the new copy is on disk. An error thrown here reaches failRun just as a failed
    // transcription does.
    enforceStorageLimit(meeting.id);

    // Captures the meeting by reference, which holds because this coroutine waits for the
    // transcription below and keeps the reference valid meanwhile.
    auto onReport = [this, &meeting](TranscriptionImportDiagnosticsReport report) {
        applyPreflightWarning(meeting, report);
        return finished();
    };
    AudioFileTranscriptionCoordinator::Request transcriptionRequest{
        .inputURL = copy,
        .language = request.language,
        .backendDisplayName = request.backendDisplayName,
        .modelName = request.modelName,
        .processingOptions = request.processingOptions,
        .retentionPolicy = AudioFileRetentionPolicy::skipManagedCopy,
        .batchWorkload = std::nullopt,
        .reprocessProfile = request.initialReprocessProfile,
        .onImportDiagnosticsReport = std::move(onReport),
    };
    QCoro::Task<AudioFileTranscriptionOutput> transcription =
        transcriptionCoordinator_.transcribeFile(std::move(transcriptionRequest), stopToken);
    co_return co_await std::move(transcription);
}

QCoro::Task<fs::path> MeetingImportCoordinator::copySource(fs::path source,
                                                           fs::path destination) const {
    // A large recording takes a while to copy; the main thread only waits.
    auto copy = [files = fileOperations_, source = std::move(source),
                 destination = std::move(destination)] {
        // Clears whatever already lies at the reserved path, so the copy starts on a free one.
        if (files->exists(destination)) {
            files->removeItem(destination);
        }
        files->copyItem(source, destination);
        return destination;
    };
    // The closure owns both paths and a share of the file operations, so the worker thread touches
    // no member of this object.
    QCoro::Task<fs::path> copying = runOnWorkerThread(std::move(copy));
    co_return co_await std::move(copying);
}

// Records are pruned whether the pass completes or stops at the limit, so no meeting keeps
// pointing at a folder the pass removed.
void MeetingImportCoordinator::enforceStorageLimit(const QUuid& meetingID) const {
    QList<QUuid> deleted;
    try {
        deleted = meetingAssetStore_.enforceStorageLimit({meetingID});
    } catch (const MeetingStorageLimitError& error) {
        // The folders removed before the pass stopped are gone all the same:
        // their meetings stop pointing at them before the import fails.
        meetingStore_.pruneAssetReferences(error.deletedMeetingIDs());
        throw;
    }
    meetingStore_.pruneAssetReferences(deleted);
}

// The warning borrows failureReason while the meeting is still processing. It lasts until the run
// ends: a good transcript clears it, a rejected one puts the review reason in its place, and
// failRun overwrites it with the failure.
void MeetingImportCoordinator::applyPreflightWarning(
    MeetingCaptureRecord& meeting, const TranscriptionImportDiagnosticsReport& report) {
    const std::optional<QString> warning =
        MeetingImportPreflightWarningSupport::warningMessage(report);
    if (!warning) {
        return;
    }
    update(meeting, [&warning](MeetingCaptureRecord& record) { record.failureReason = warning; });
}

// Takes no stop token: once the transcription is back, the import is carried through to ready even
// if a stop was requested. MeetingImportRun then reports it as cancelled but still names the
// meeting to show.
QCoro::Task<> MeetingImportCoordinator::finishImport(MeetingCaptureRecord& meeting,
                                                     AudioFileTranscriptionOutput output,
                                                     fs::path sourceFile, QDateTime startedAt) {
    // None when the history took no record; the artifact then has no record id and the meeting's
    // id list is empty.
    const std::optional<QUuid> recordID = addLibraryRecord(output, sourceFile, importModeName);
    MeetingTranscriptArtifact artifact = transcriptArtifact(output, importedFileLabel);
    artifact.transcriptRecordID = recordID;
    meeting.setTranscriptArtifacts({artifact});
    const QList<MeetingTranscriptArtifact> transcripts = meeting.transcriptArtifacts();
    const bool passes = MeetingProcessingRules::passesQualityGate(transcripts);

    const auto storeTranscript = [&recordID, &artifact](MeetingCaptureRecord& record) {
        record.setTranscriptRecordIDs(recordID ? QList<QUuid>{*recordID} : QList<QUuid>{});
        record.setTranscriptArtifacts({artifact});
    };

    std::optional<MeetingSummaryArtifact> summary;
    MeetingEntityExtractionResult entities;
    if (passes) {
        // Saves the transcript before the slow steps, so it is already in the store while summary
        // and extraction are under way.
        update(meeting, [&storeTranscript](MeetingCaptureRecord& record) {
            storeTranscript(record);
            record.setStatus(MeetingCaptureStatus::summarizing);
        });
        const std::optional<MeetingSummarizationConfiguration> configuration =
            MeetingProcessingRules::templateSummaryConfiguration(meeting);
        const QDateTime summaryCreatedAt = now_();
        // A failed summary is logged and the import goes on without one. A reprocess has no such
        // catch, because there it would trade an existing summary for none.
        try {
            QCoro::Task<MeetingSummaryArtifact> drafting =
                summarizationPipeline_.summarize(transcripts, configuration, summaryCreatedAt);
            summary = co_await std::move(drafting);
        } catch (const std::exception&) {
            qCCritical(importLog).noquote()
                << QStringLiteral("Meeting summary generation failed: %1").arg(redacted);
        }
        if (summary) {
            // Set on the local record so that the extraction, which is given this meeting, has the
            // summary as well as the transcript.
            meeting.setSummaryArtifacts({*summary});
        }
        QCoro::Task<MeetingEntityExtractionResult> extracting =
            entityExtractionPipeline_.extract(meeting, std::nullopt);
        entities = co_await std::move(extracting);
    }

    // The end follows from the audio's length in seconds, not from the processing time: 12.3456 s
    // become 12345.6 and round to 12346 ms after the start.
    const QDateTime endedAt = startedAt.addMSecs(qint64(std::llround(output.duration * 1000.0)));
    update(meeting, [&](MeetingCaptureRecord& record) {
        // Needed again here because a transcript that failed the gate skipped the earlier update
        // and has not been stored yet.
        storeTranscript(record);
        // A rejected transcript is kept for the user to look at: the meeting becomes ready all the
        // same, with the review reason and without derived results.
        if (!passes) {
            clearResults(record);
            record.failureReason = MeetingProcessingRules::qualityReviewFailureReason();
        } else {
            if (summary) {
                record.setSummaryArtifacts({*summary});
            }
            record.setParticipants(entities.participants);
            record.setActionItems(entities.actionItems);
            record.setTopics(entities.topics);
        }
        record.endedAt = endedAt;
        record.setStatus(MeetingCaptureStatus::ready);
        if (passes) {
            // Also drops a preflight warning: the transcript came out fine.
            record.failureReason.reset();
        }
        // Comes last so that the text is built after the fields above have their final values.
        record.rebuildSearchableText();
    });
}

QCoro::Task<MeetingCaptureRecord> MeetingImportCoordinator::reprocessImportedMeeting(
    MeetingCaptureRecord meeting, ReprocessRequest request, std::stop_token stopToken) {
    // Held in a local because entry points into it. The first imported file in the list is the one
    // that is transcribed again.
    const QList<MeetingAsset> assets = meeting.assets();
    const auto entry =
        std::ranges::find(assets, MeetingAssetKind::importedFile, &MeetingAsset::kind);
    // This check and the next throw before anything is written, so the stored meeting keeps its
    // status and reason.
    if (entry == assets.end()) {
        throw TranscriptionError::transcriptionFailed(noImportedSourceText);
    }
    const fs::path source = entry->identifier.toStdString();
    std::error_code ignored;
    // With the error code, a file system error counts as a missing file instead of throwing an
    // exception of its own.
    if (!fs::exists(source, ignored)) {
        throw TranscriptionError::transcriptionFailed(missingImportedSourceText);
    }
    // Read before the run, because it decides what a failure may touch: a ready meeting has
    // results to keep, another one does not.
    const bool wasReady =
        meetingCaptureStatusFromRawValue(meeting.statusRawValue) == MeetingCaptureStatus::ready;

    std::optional<ReprocessResults> results;
    std::exception_ptr failure;
    try {
        QCoro::Task<ReprocessResults> run = runReprocess(meeting, source, request, stopToken);
        results = co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A meeting that was not ready is marked as failed and failRun throws. A ready one stays
        // as it was and only the caller hears of the failure, as a CancellationError when a stop
        // was behind it.
        if (!wasReady) {
            failRun(meeting, failure, stopToken);
        }
        if (isCancellation(failure, stopToken)) {
            throw CancellationError();
        }
        std::rethrow_exception(failure);
    }
    co_return commitReprocess(std::move(meeting), std::move(*results), source, request);
}

// Computes without writing to the meeting store, so it can be abandoned at each step by an
// exception. Its parameters are copies, owned by the coroutine frame across the suspensions.
QCoro::Task<MeetingImportCoordinator::ReprocessResults>
MeetingImportCoordinator::runReprocess(MeetingCaptureRecord meeting, fs::path source,
                                       ReprocessRequest request, std::stop_token stopToken) {
    std::optional<TranscriptionReprocessProfile> profile;
    QString label = importedFileLabel;
    if (request.recommendation) {
        profile = request.recommendation->profile;
        // A replacement names its profile in the source label: "Accurate" gives "Imported file ·
        // Accurate". A retry keeps the plain label.
        label += QStringLiteral(" · ") + profile->displayName;
    }
    AudioFileTranscriptionCoordinator::Request transcriptionRequest{
        .inputURL = source,
        .language = request.language,
        .backendDisplayName = request.backendDisplayName,
        .modelName = request.modelName,
        .processingOptions = request.processingOptions,
        .retentionPolicy = AudioFileRetentionPolicy::skipManagedCopy,
        .batchWorkload = std::nullopt,
        .reprocessProfile = profile,
        .onImportDiagnosticsReport = {},
    };
    QCoro::Task<AudioFileTranscriptionOutput> transcription =
        transcriptionCoordinator_.transcribeFile(std::move(transcriptionRequest), stopToken);
    ReprocessResults results;
    results.output = co_await std::move(transcription);
    results.candidate = transcriptArtifact(results.output, label);
    results.heldBack = !MeetingProcessingRules::passesQualityGate({results.candidate});
    // Summary and extraction are skipped for a rejected transcript, so the stop is checked here
    // too. Otherwise a cancelled run would go on to the commit and replace the stored transcript.
    if (results.heldBack) {
        CancellationError::throwIfStopRequested(stopToken);
        co_return results;
    }

    const std::optional<MeetingSummarizationConfiguration> configuration =
        MeetingProcessingRules::templateSummaryConfiguration(meeting);
    const QDateTime summaryCreatedAt = now_();
    QCoro::Task<MeetingSummaryArtifact> drafting =
        summarizationPipeline_.summarize({results.candidate}, configuration, summaryCreatedAt);
    // An exception from the summary is left to end the run, so the extraction and the commit can
    // count on a summary being there.
    results.summary = co_await std::move(drafting);

    // The extraction reads a detached copy that holds the new results; the
    // stored meeting keeps its old ones until the commit.
    MeetingCaptureRecord workingCopy =
        MeetingCaptureRecord::make(meeting.title, meeting.createdAt, meeting.startedAt,
                                   meeting.endedAt, MeetingCaptureStatus::summarizing, std::nullopt,
                                   meeting.sourceConfiguration, meeting.templateId());
    workingCopy.id = meeting.id;
    workingCopy.setAssets(meeting.assets());
    workingCopy.setTranscriptArtifacts({results.candidate});
    workingCopy.setSummaryArtifacts({*results.summary});
    QCoro::Task<MeetingEntityExtractionResult> extracting =
        entityExtractionPipeline_.extract(std::move(workingCopy), std::nullopt);
    results.entities = co_await std::move(extracting);
    // Summary and extraction get no stop token, so a stop requested during them is first noticed
    // here. It is the last point at which a cancelled run can still leave the stored meeting
    // unchanged.
    CancellationError::throwIfStopRequested(stopToken);
    co_return results;
}

// Not a coroutine, so nothing suspends between the last stop check and the finished update. The
// library record is also added only here, which means a failed or cancelled reprocess adds none to
// the history.
MeetingCaptureRecord MeetingImportCoordinator::commitReprocess(MeetingCaptureRecord meeting,
                                                               ReprocessResults results,
                                                               const fs::path& source,
                                                               const ReprocessRequest& request) {
    const QString modeName = request.recommendation ? reprocessModeName : importModeName;
    results.candidate.transcriptRecordID = addLibraryRecord(results.output, source, modeName);
    const QDateTime endedAt = now_();
    update(meeting, [&results, &endedAt](MeetingCaptureRecord& record) {
        // Record ids accumulate while artifacts are replaced: with A stored and B new, the meeting
        // lists A and B but holds only the new transcript. If the history took no record, the list
        // stays as it was.
        QList<QUuid> recordIDs = record.transcriptRecordIDs();
        if (results.candidate.transcriptRecordID) {
            recordIDs.append(*results.candidate.transcriptRecordID);
        }
        record.setTranscriptRecordIDs(recordIDs);
        record.setTranscriptArtifacts({results.candidate});
        // A held-back transcript still replaces the stored one, and the old summary, participants,
        // action items and topics go with the transcript they came from.
        if (results.heldBack) {
            clearResults(record);
            record.failureReason = MeetingProcessingRules::qualityReviewFailureReason();
        } else {
            record.setSummaryArtifacts({*results.summary});
            record.setParticipants(results.entities.participants);
            record.setActionItems(results.entities.actionItems);
            record.setTopics(results.entities.topics);
            record.failureReason.reset();
        }
        record.endedAt = endedAt;
        record.setStatus(MeetingCaptureStatus::ready);
        record.rebuildSearchableText();
    });
    return meeting;
}

// Stores the failure on the meeting and then throws, so callers can rely on it not returning. A
// cancelled run is stored as failed too, told apart by its reason, and leaves as a
// CancellationError whatever was thrown at first.
void MeetingImportCoordinator::failRun(MeetingCaptureRecord& meeting,
                                       const std::exception_ptr& failure,
                                       const std::stop_token& stopToken) {
    const bool cancelled = isCancellation(failure, stopToken);
    const QString reason = cancelled ? cancelledImportFailureReason : describeException(failure);
    const QDateTime endedAt = now_();
    update(meeting, [&reason, &endedAt](MeetingCaptureRecord& record) {
        record.setStatus(MeetingCaptureStatus::failed);
        record.endedAt = endedAt;
        record.failureReason = reason;
    });
    if (cancelled) {
        throw CancellationError();
    }
    std::rethrow_exception(failure);
}

std::optional<QUuid>
MeetingImportCoordinator::addLibraryRecord(const AudioFileTranscriptionOutput& output,
                                           const fs::path& sourceFile, const QString& modeName) {
    const std::optional<TranscriptionRecord> added = historyManager_.addRecord(
        output.text, output.rawText, output.language, output.duration, output.backendDisplayName,
        output.modelName, QUrl::fromLocalFile(pathText(sourceFile)).toString(QUrl::FullyEncoded),
        output.qualityReport.state, std::nullopt, std::nullopt, modeName, false, now_());
    if (!added) {
        return std::nullopt;
    }
    return added->id;
}

// Gives the artifact a new id on each call and leaves transcriptRecordID empty, since the library
// record is added separately; finishImport and commitReprocess fill it in.
MeetingTranscriptArtifact
MeetingImportCoordinator::transcriptArtifact(const AudioFileTranscriptionOutput& output,
                                             QString sourceLabel) const {
    return {
        .id = QUuid::createUuid(),
        .sourceLabel = std::move(sourceLabel),
        .sourceRole = MeetingTranscriptSourceRole::importedFile,
        .speakerLabel = std::nullopt,
        .text = output.text,
        .rawText = output.rawText,
        .language = output.language,
        .transcriptRecordID = std::nullopt,
        .qualityReport = output.qualityReport,
        .reprocessRecommendations = output.reprocessRecommendations,
        .importDiagnostics = output.importDiagnostics,
        .segments = output.segments,
        .appliedReprocessProfile = output.appliedReprocessProfile,
        .createdAt = now_(),
    };
}

bool MeetingImportCoordinator::update(
    MeetingCaptureRecord& meeting, const std::function<void(MeetingCaptureRecord&)>& change) const {
    return MeetingProcessingRules::updateStoredMeeting(meetingStore_, meeting, change);
}

// Once a stop was requested, another error counts as a cancellation too, since work that is being
// stopped may fail in its own way. Without a request, only a CancellationError does. The failure
// must not be null.
bool MeetingImportCoordinator::isCancellation(const std::exception_ptr& failure,
                                              const std::stop_token& stopToken) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return stopToken.stop_requested();
    }
}

} // namespace velmora
