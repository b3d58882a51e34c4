// How AppState hands a chosen or watched-folder file to the file jobs: the
// run's ports over this state's services, what this state publishes of a
// job, and the failure a manual import too large for the backend shows.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QUuid>

#include <filesystem>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The coordinator is taken by value because the caller passes a temporary: the frame keeps it
// alive until the pipeline it runs has finished.
QCoro::Task<AudioFileTranscriptionOutput>
transcribeWithPipeline(AudioFileTranscriptionCoordinator files,
                       AudioFileTranscriptionCoordinator::Request request, std::stop_token stop) {
    QCoro::Task<AudioFileTranscriptionOutput> running =
        files.transcribeFile(std::move(request), std::move(stop));
    co_return co_await std::move(running);
}

// Gives the untouched text as a task, so both branches of applyTranslation return the same type.
QCoro::Task<QString> untranslated(QString text) {
    co_return text;
}

// A task with nothing to wait for, for an error that is not dismissed by itself.
QCoro::Task<> alreadyShown() {
    co_return;
}

} // namespace

// The manual import's entry: it answers with a bool, while the overload below gives a task that
// yields the text to its caller.
bool AppState::transcribeFile(const fs::path& url) {
    return parts_->fileTranscriptionJobs_.startManualImport(url);
}

// The source travels with the job and later decides in the listener whether import progress is
// shown and which onboarding source is published.
QCoro::Task<QString> AppState::transcribeFile(fs::path url, FileTranscriptionSource source,
                                              std::stop_token stop) {
    return parts_->fileTranscriptionJobs_.transcribe(std::move(url), source, std::move(stop));
}

// The checks made before a manual import. The backend is read at each call, so a changed selection
// counts for the next file.
FileTranscriptionJobs::Admission AppState::Parts::fileImportAdmission() {
    return {
        .selectedBackend = [this] { return owner_.selectedBackend(); },
        .fileTooLarge =
            [this](QString message) {
                // Shown directly as an error state, with an action that leads to the voice setup
                // tab; it does not pass through importFailed below, so no error sound or dismissal
                // is started here.
                owner_.setRecordingState(RecordingState::error(RecordingFailure::generic(
                    std::move(message),
                    RecordingRecoveryAction{.title = QStringLiteral("Open Dictation Settings"),
                                            .settingsTab = SettingsWindowTab::voiceSetup,
                                            .sectionTarget = std::nullopt,
                                            .mainWindowTab = std::nullopt})));
            },
    };
}

// Keeps the state's stage and the import progress in step. An empty stage clears the former but
// leaves the progress with its last text, as the progress is removed separately when the import
// ends.
void AppState::Parts::updateFileTranscriptionProcessingStage(std::optional<QString> stage) {
    owner_.setProcessingStage(stage);
    if (stage && owner_.transcriptImportProgress_) {
        // Changes a copy and sets it back, so the update goes through the setter while the import
        // keeps its id, file name and start time.
        TranscriptImportProgress progress = *owner_.transcriptImportProgress_;
        progress.stage = *stage;
        owner_.setTranscriptImportProgress(std::move(progress));
    }
}

// Most of these ports capture this and reach the parts' members by reference, so a run must not
// call them after the parts are gone.
FileTranscriptionRun::Ports AppState::Parts::fileTranscriptionPorts() {
    using Activity = FileTranscriptionRun::Activity;
    FileTranscriptionRun::Ports ports;
    // Stores the resolved backend as the selection, which is where the request's display name and
    // the engine step read it from.
    ports.resolveEngine = [this] {
        owner_.setSelectedBackend(owner_.resolvedBackendForCurrentConfiguration());
    };
    // Recording is tested first, so it wins should both conditions hold.
    ports.activity = [this] {
        return owner_.isActiveRecording() ? Activity::recording
               : owner_.isProcessing()    ? Activity::processing
                                          : Activity::idle;
    };
    // Takes a snapshot of the settings for one job: the mode, language, format and processing
    // options travel in the request, so edits made while the file is transcribed do not reach it
    // through these values.
    ports.request = [this](const fs::path& file) {
        const AccessibilityContextCapture context = accessibilityContextProvider_.captureContext();
        // Without a front application, or one without an identifier, the mode is chosen from
        // nullopt.
        const std::optional<QString> frontmostIdentifier =
            context.frontmostApp ? context.frontmostApp->bundleIdentifier : std::nullopt;
        TranscriptionMode mode = modeManager_.modeForCurrentApp(frontmostIdentifier);
        std::optional<QString> language =
            TranscriptionLanguageResolver::resolvedLanguage(preferences_.selectedLanguage());
        return FileTranscriptionWorkflowCoordinator::Request{
            .inputURL = file,
            .language = std::move(language),
            .backendDisplayName = owner_.currentFileTranscriptionBackendDisplayName(),
            .modelName = owner_.currentFileTranscriptionModelName(),
            .processingOptions =
                TextProcessingOptions::fromUserDefaults(*preferences_.defaultsPointer()),
            .mode = std::move(mode),
            .outputFormat = preferences_.outputFormat(),
        };
    };
    // Goes through the state's own maker, so a coordinator factory set there also serves file
    // jobs, and each run gets a coordinator of its own.
    ports.transcribe = [this](AudioFileTranscriptionCoordinator::Request request,
                              std::stop_token stop) {
        return transcribeWithPipeline(owner_.makeAudioFileTranscriptionCoordinator(),
                                      std::move(request), std::move(stop));
    };
    // Only the file session is filled in, so publishEnhancementOutcome compares the file gate
    // alone and drops the outcome if a newer job has taken over.
    ports.enhance = [this](QString text, TranscriptionMode mode, quint64 session) {
        return enhancer_.enhanceWithAI(std::move(text), std::move(mode), {.file = session});
    };
    // Reads the outcome that the enhancement published on the state. The started listener clears
    // it first, so an earlier job's success is not taken for this one's.
    ports.enhancementSucceeded = [this] {
        return owner_.lastEnhancementOutcome_ &&
               owner_.lastEnhancementOutcome_->outcome == EnhancementOutcome::Case::success;
    };
    ports.planTranslation = [this](std::optional<QString> detectedLanguage,
                                   const TranscriptionMode& mode) {
        return translator_.plannedTranslationStrategy(detectedLanguage, mode);
    };
    // Only an AI strategy that names a provider is translated here. Another kind, or an AI
    // strategy without a provider, gives the text back unchanged.
    ports.applyTranslation = [this](QString text, TranslationStrategy strategy) {
        if (strategy.kind == TranslationStrategy::Kind::ai && strategy.provider) {
            return translator_.translate(std::move(text), strategy.targetLanguage,
                                         *strategy.provider);
        }
        return untranslated(std::move(text));
    };
    ports.applyOutputFormat = [](const QString& text, const QString& format) {
        return TextProcessor::applyOutputFormat(text, format);
    };
    ports.addToLibrary = [this](const FileTranscriptionRun::LibraryEntry& entry) {
        const AudioFileTranscriptionOutput& output = entry.audioOutput;
        // The engine's timing, kept for the record's subtitles.
        QList<TranscriptionSegment> segments;
        // The times and wording come from the engine's output, not from entry.text, so the two can
        // differ in wording once the text has been rewritten.
        segments.reserve(output.segments.size());
        for (const MeetingTranscriptSegment& segment : output.segments) {
            segments.append(
                {.start = segment.startTime, .end = segment.endTime, .text = segment.text});
        }
        historyManager_.addRecord(
            entry.text, std::nullopt, output.language, output.duration, output.backendDisplayName,
            output.modelName, output.retainedAudioIdentifier, TranscriptQualityState::good,
            std::nullopt, std::nullopt, entry.modeName, entry.isAIEnhanced, owner_.now(), segments);
    };
    // Converts the exception with the same recordingFailure that importFailed uses, so the failure
    // kept with the file matches the one shown.
    ports.keepForRetry = [this](const fs::path& file, std::exception_ptr error,
                                const std::optional<QString>& language) {
        recording_->recordRetryableFailedTranscription(file, recordingFailure(std::move(error)),
                                                       0.0, language);
    };
    ports.notifyCompleted = [this](const QString& text) {
        notificationManager_.sendTranscriptionComplete(text);
    };
    ports.notifyError = [this](const QString& message) {
        notificationManager_.sendError(message);
    };
    ports.recordDiagnostics = [this](DiagnosticsEvent event) {
        diagnosticsStore_.record(event);
    };
    ports.playSound = [this](SoundEffect effect) {
        playSound(effect);
    };
    // Borrowed, not owned: the clock must outlive the run.
    ports.clock = &clock_;
    ports.log = lcAppState;
    return ports;
}

// Publishes a job's progress on the state. Manual imports and watched-folder files share the stage
// and texts, but only a manual import has progress, a completion and an error display here.
FileTranscriptionRun::Listener AppState::Parts::fileTranscriptionListener() {
    FileTranscriptionRun::Listener listener;
    listener.started = [this](const FileTranscriptionRun::Started& started) {
        owner_.setRecordingState(RecordingState::processing());
        // Runs before the new progress exists, so the progress made below takes its stage from
        // started itself.
        updateFileTranscriptionProcessingStage(started.stage);
        if (started.source == FileTranscriptionSource::manualImport) {
            owner_.setTranscriptImportProgress(TranscriptImportProgress{
                .id = QUuid::createUuid(),
                .fileName = started.fileName,
                .startedAt = owner_.now(),
                .stage = started.stage,
            });
        }
        // Clears what the previous job or dictation left. The empty outcome matters beyond
        // display, since enhancementSucceeded reads it.
        owner_.setRawTranscription(QString());
        owner_.setIsEnhancing(false);
        owner_.setLastEnhancementOutcome(std::nullopt);
    };
    listener.stageChanged = [this](std::optional<QString> stage) {
        updateFileTranscriptionProcessingStage(std::move(stage));
    };
    listener.rawTranscription = [this](const QString& text) {
        owner_.setRawTranscription(text);
    };
    listener.enhancing = [this](bool enhancing) {
        owner_.setIsEnhancing(enhancing);
    };
    // Publishing also raises the transcription version, so a paste still pending for an earlier
    // text can no longer change the summary.
    listener.transcribed = [this](const QString& text, FileTranscriptionSource source) {
        owner_.publishTranscription(text,
                                    source == FileTranscriptionSource::manualImport
                                        ? OnboardingCompletionSource::manualFileTranscription
                                        : OnboardingCompletionSource::watchFolderTranscription);
    };
    // The imported text goes to the clipboard and is not inserted anywhere, so the remembered
    // output target is cleared as well.
    listener.importCompleted = [this](QString text, QString title, std::stop_token stop) {
        owner_.setTranscriptImportProgress(std::nullopt);
        owner_.setRecordingState(RecordingState::complete());
        playSound(SoundEffect::processingComplete);
        textInsertionService_.copyToClipboard(text);
        owner_.setCompletionTitle(std::move(title));
        // Must come before the delay is computed: a detail left by an earlier dictation would
        // otherwise be the one the delay is based on.
        owner_.setCompletionDetail(std::nullopt);
        outputTargetMemory_.lastTranscriptionOutputTarget().reset();
        return feedbackDismissal_.autoDismissCompletionStateIfNeeded(
            FeedbackDismissal::completionDelay(owner_.completionDetail_), std::move(stop));
    };
    listener.returnedToIdle = [this] {
        owner_.setRecordingState(RecordingState::idle());
    };
    // Goes idle only from processing, so a cancellation that arrives after the state has moved on,
    // for example to a recording, does not overwrite it.
    listener.cancelled = [this](FileTranscriptionSource source) {
        if (owner_.isProcessing()) {
            owner_.setRecordingState(RecordingState::idle());
        }
        if (source == FileTranscriptionSource::manualImport) {
            owner_.setTranscriptImportProgress(std::nullopt);
        }
    };
    listener.failureMessage = [this](std::exception_ptr error) {
        return recordingFailure(std::move(error)).message();
    };
    // Converts the error once, so the state, the delay and the dismissal all work on the same
    // failure.
    listener.importFailed = [this](std::exception_ptr error, std::stop_token stop) {
        const RecordingFailure failure = recordingFailure(std::move(error));
        owner_.setTranscriptImportProgress(std::nullopt);
        owner_.setRecordingState(RecordingState::error(failure));
        playSound(SoundEffect::error);
        // No delay means the error is not dismissed automatically; the finished task then lets the
        // caller go on at once.
        const std::optional<ContinuousClock::Duration> delay =
            FeedbackDismissal::errorDelay(failure);
        return delay ? feedbackDismissal_.autoDismissErrorStateIfNeeded(failure, *delay,
                                                                        std::move(stop))
                     : alreadyShown();
    };
    return listener;
}

} // namespace velmora
