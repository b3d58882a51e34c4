// How AppState turns a chosen or watched-folder file into a library item:
// the refusals of a manual import, the job with its session, progress card
// and result, and the failure handling of either source.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

const QString AppState::preparingFileStage = QStringLiteral("Preparing file…");
const QString AppState::importBlockedWhileRecordingMessage = QStringLiteral(
    "Can't import while recording. Stop the current recording first, then try again.");
const QString AppState::importBlockedWhileProcessingMessage = QStringLiteral(
    "Can't import while another transcription is in progress. Wait for it to finish, then try "
    "again.");
const QString AppState::importBlockedMessage =
    QStringLiteral("Can't import right now. Try again in a moment.");

namespace {

constexpr qint64 bytesPerMegabyte = 1'048'576;

bool isBusy(const AppState& state) {
    return state.isActiveRecording() || state.isProcessing();
}

// The failure of a file too large for backend; none when size fits.
std::optional<RecordingFailure> fileSizeFailure(std::uintmax_t size, TranscriptionBackend backend) {
    const qint64 limit = AppState::fileSizeLimit(backend);
    if (size <= static_cast<std::uintmax_t>(limit)) {
        return std::nullopt;
    }
    const QString message = QStringLiteral("File too large (%1 MB). Maximum is %2 MB for %3.")
                                .arg(static_cast<qulonglong>(size / bytesPerMegabyte))
                                .arg(limit / bytesPerMegabyte)
                                .arg(displayName(backend));
    return RecordingFailure::generic(
        message, RecordingRecoveryAction{.title = QStringLiteral("Open Dictation Settings"),
                                         .settingsTab = SettingsWindowTab::voiceSetup,
                                         .sectionTarget = std::nullopt,
                                         .mainWindowTab = std::nullopt});
}

bool sessionIsCurrent(const QPointer<AppState>& state, quint64 session) {
    return state && state->fileTranscriptionSessionGate().isCurrent(session);
}

QString completionTitleFor(const QString& text) {
    const qsizetype words = wordCount(text);
    if (words == 0) {
        return QStringLiteral("Copied");
    }
    return QStringLiteral("Copied · ") + countedNoun(words, u"word", u"words");
}

} // namespace

qint64 AppState::fileSizeLimit(TranscriptionBackend backend) {
    return isCloud(backend) ? cloudFileSizeLimit : localFileSizeLimit;
}

bool AppState::transcribeFile(const fs::path& url) {
    if (isBusy(*this)) {
        notifyBlockedFileImport();
        return false;
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(url, error);
    if (!error) {
        if (std::optional<RecordingFailure> tooLarge = fileSizeFailure(size, selectedBackend_)) {
            setRecordingState(RecordingState::error(std::move(*tooLarge)));
            return false;
        }
    }
    fileTranscriptionSessionGate_.invalidate();
    if (fileTranscriptionTask_) {
        fileTranscriptionTask_->cancel();
    }
    fileTranscriptionTask_ =
        WorkflowTask::run([state = QPointer(this), url](std::stop_token stop) -> QCoro::Task<> {
            if (!state) {
                co_return;
            }
            try {
                QCoro::Task<QString> job =
                    state->transcribeFile(url, FileTranscriptionSource::manualImport, stop);
                const QString unused = co_await std::move(job);
            } catch (...) {
                // Handled by the job.
            }
        });
    return true;
}

void AppState::notifyBlockedFileImport() {
    const QString& message = isActiveRecording() ? importBlockedWhileRecordingMessage
                             : isProcessing()    ? importBlockedWhileProcessingMessage
                                                 : importBlockedMessage;
    qCInfo(lcAppState, "File transcription blocked: %s", qUtf8Printable(message));
    notificationManager_.sendError(message);
}

void AppState::updateFileTranscriptionProcessingStage(std::optional<QString> stage) {
    setProcessingStage(stage);
    if (stage && transcriptImportProgress_) {
        TranscriptImportProgress progress = *transcriptImportProgress_;
        progress.stage = *stage;
        setTranscriptImportProgress(std::move(progress));
    }
}

QCoro::Task<QString> AppState::transcribeFile(fs::path url, FileTranscriptionSource source,
                                              std::stop_token stop) {
    const QPointer<AppState> state(this);
    const bool manual = source == FileTranscriptionSource::manualImport;
    setSelectedBackend(resolvedBackendForCurrentConfiguration());
    if (manual && isBusy(*this)) {
        notifyBlockedFileImport();
        co_return QString();
    }
    while (isBusy(*this)) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        QCoro::Task<bool> waiting = sleepFor(clock_, watchFolderBusyWaitStep, stop);
        co_await std::move(waiting);
        if (!state) {
            throw CancellationError();
        }
    }

    const quint64 session = fileTranscriptionSessionGate_.beginSession();
    setRecordingState(RecordingState::processing());
    updateFileTranscriptionProcessingStage(preparingFileStage);
    if (manual) {
        setTranscriptImportProgress(TranscriptImportProgress{
            .id = QUuid::createUuid(),
            .fileName = QString::fromStdString(url.filename().string()),
            .startedAt = now(),
            .stage = preparingFileStage,
        });
    }
    setRawTranscription(QString());
    setIsEnhancing(false);
    setLastEnhancementOutcome(std::nullopt);
    if (manual) {
        playSound(SoundEffect::recordStop);
    }

    const AccessibilityContextCapture context = accessibilityContextProvider_.captureContext();
    const std::optional<QString> frontmostIdentifier =
        context.frontmostApp ? context.frontmostApp->bundleIdentifier : std::nullopt;
    const TranscriptionMode mode = modeManager_.modeForCurrentApp(frontmostIdentifier);
    const std::optional<QString> language =
        TranscriptionLanguageResolver::resolvedLanguage(preferences_.selectedLanguage());
    FileTranscriptionWorkflowCoordinator::Request request{
        .inputURL = url,
        .language = language,
        .backendDisplayName = currentFileTranscriptionBackendDisplayName(),
        .modelName = currentFileTranscriptionModelName(),
        .processingOptions =
            TextProcessingOptions::fromUserDefaults(*preferences_.defaultsPointer()),
        .mode = mode,
        .outputFormat = preferences_.outputFormat(),
    };

    std::exception_ptr failure;
    std::optional<FileTranscriptionWorkflowCoordinator::Outcome> outcome;
    try {
        const FileTranscriptionWorkflowCoordinator coordinator =
            makeFileTranscriptionWorkflowCoordinator(session, stop);
        QCoro::Task<FileTranscriptionWorkflowCoordinator::Outcome> running =
            coordinator.execute(std::move(request));
        outcome = co_await std::move(running);
        if (!state || !fileTranscriptionSessionGate_.isCurrent(session)) {
            throw CancellationError();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!state) {
            std::rethrow_exception(failure);
        }
        QCoro::Task<> failing =
            failFileTranscription(failure, session, url, source, language, stop);
        co_await std::move(failing);
        std::rethrow_exception(failure);
    }

    const QString text = outcome->text;
    const AudioFileTranscriptionOutput& output = outcome->audioOutput;
    publishTranscription(text, manual ? OnboardingCompletionSource::manualFileTranscription
                                      : OnboardingCompletionSource::watchFolderTranscription);
    const bool enhanced = outcome->isAIEnhanced && lastEnhancementOutcome_ &&
                          lastEnhancementOutcome_->outcome == EnhancementOutcome::Case::success;
    historyManager_.addRecord(text, std::nullopt, output.language, output.duration,
                              output.backendDisplayName, output.modelName,
                              output.retainedAudioIdentifier, TranscriptQualityState::good,
                              std::nullopt, std::nullopt, mode.name, enhanced, now());
    setProcessingStage(std::nullopt);

    if (!manual) {
        diagnosticsStore_.record(DiagnosticsEvent::fileTranscriptionCompleted);
        playSound(SoundEffect::processingComplete);
        notificationManager_.sendTranscriptionComplete(text);
        setRecordingState(RecordingState::idle());
        co_return text;
    }
    setTranscriptImportProgress(std::nullopt);
    diagnosticsStore_.record(DiagnosticsEvent::fileTranscriptionCompleted);
    setRecordingState(RecordingState::complete());
    playSound(SoundEffect::processingComplete);
    textInsertionService_.copyToClipboard(text);
    setCompletionTitle(completionTitleFor(text));
    setCompletionDetail(std::nullopt);
    lastTranscriptionOutputTarget_.reset();
    QCoro::Task<> dismissal =
        autoDismissCompletionStateIfNeeded(OnboardingCompletionSource::manualFileTranscription,
                                           completionDismissalDelay(completionDetail_), stop);
    co_await std::move(dismissal);
    co_return text;
}

QCoro::Task<> AppState::failFileTranscription(std::exception_ptr error, quint64 session,
                                              fs::path url, FileTranscriptionSource source,
                                              std::optional<QString> language,
                                              std::stop_token stop) {
    const bool manual = source == FileTranscriptionSource::manualImport;
    const bool current = fileTranscriptionSessionGate_.isCurrent(session);
    bool cancelled = false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    if (!current) {
        // A newer job or the cancel owns the state now.
        co_return;
    }
    if (cancelled) {
        if (isProcessing()) {
            setRecordingState(RecordingState::idle());
        }
        if (manual) {
            setTranscriptImportProgress(std::nullopt);
        }
        co_return;
    }
    const RecordingFailure failure = recordingFailure(error);
    diagnosticsStore_.record(DiagnosticsEvent::fileTranscriptionFailed);
    setProcessingStage(std::nullopt);
    if (!manual) {
        setRecordingState(RecordingState::idle());
        notificationManager_.sendError(QStringLiteral("Watch Folder: ") + failure.message());
        co_return;
    }
    std::error_code ignored;
    if (fs::exists(url, ignored)) {
        recordRetryableFailedTranscription(url, failure, 0.0, language);
    }
    setTranscriptImportProgress(std::nullopt);
    setRecordingState(RecordingState::error(failure));
    playSound(SoundEffect::error);
    if (const std::optional<ContinuousClock::Duration> delay = errorDismissalDelay(failure)) {
        QCoro::Task<> dismissal = autoDismissErrorStateIfNeeded(failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

FileTranscriptionWorkflowCoordinator
AppState::makeFileTranscriptionWorkflowCoordinator(quint64 fileSession, std::stop_token stop) {
    FileTranscriptionWorkflowCoordinator::Operations operations;
    operations.transcribeFile =
        [weak = QPointer(this), fileSession,
         stop](fs::path inputURL, std::optional<QString> language, QString backendDisplayName,
               std::optional<QString> modelName,
               TextProcessingOptions options) -> QCoro::Task<AudioFileTranscriptionOutput> {
        if (!weak) {
            throw CancellationError();
        }
        const AudioFileTranscriptionCoordinator files =
            weak->makeAudioFileTranscriptionCoordinator();
        AudioFileTranscriptionCoordinator::Request request;
        request.inputURL = std::move(inputURL);
        request.language = std::move(language);
        request.backendDisplayName = std::move(backendDisplayName);
        request.modelName = std::move(modelName);
        request.processingOptions = options;
        request.retentionPolicy = AudioFileRetentionPolicy::managedCopy;
        QCoro::Task<AudioFileTranscriptionOutput> running =
            files.transcribeFile(std::move(request), stop);
        AudioFileTranscriptionOutput output = co_await std::move(running);
        if (!sessionIsCurrent(weak, fileSession)) {
            throw CancellationError();
        }
        co_return output;
    };
    operations.enhance = [weak = QPointer(this), fileSession](
                             QString text, TranscriptionMode mode) -> QCoro::Task<QString> {
        if (!sessionIsCurrent(weak, fileSession)) {
            co_return text;
        }
        QCoro::Task<QString> enhancing =
            weak->enhanceWithAI(text, std::move(mode), std::nullopt, fileSession);
        QString enhanced = co_await std::move(enhancing);
        co_return sessionIsCurrent(weak, fileSession) ? enhanced : text;
    };
    operations.planTranslation = [weak = QPointer(this),
                                  fileSession](std::optional<QString> detectedLanguage,
                                               const TranscriptionMode& mode) {
        if (!sessionIsCurrent(weak, fileSession)) {
            throw CancellationError();
        }
        return weak->plannedTranslationStrategy(detectedLanguage, mode);
    };
    operations.applyTranslation =
        [weak = QPointer(this), fileSession](QString text,
                                             TranslationStrategy strategy) -> QCoro::Task<QString> {
        if (!weak) {
            throw CancellationError();
        }
        if (strategy.kind == TranslationStrategy::Kind::ai && strategy.provider) {
            QCoro::Task<QString> translating =
                weak->translate(std::move(text), strategy.targetLanguage, *strategy.provider);
            text = co_await std::move(translating);
        }
        if (!sessionIsCurrent(weak, fileSession)) {
            throw CancellationError();
        }
        co_return text;
    };
    operations.applyOutputFormat = [](const QString& text, const QString& format) {
        return TextProcessor::applyOutputFormat(text, format);
    };
    operations.onProcessingStage = [weak = QPointer(this),
                                    fileSession](std::optional<QString> stage) {
        if (sessionIsCurrent(weak, fileSession)) {
            weak->updateFileTranscriptionProcessingStage(std::move(stage));
        }
    };
    operations.onRawTranscription = [weak = QPointer(this), fileSession](const QString& text) {
        if (sessionIsCurrent(weak, fileSession)) {
            weak->setRawTranscription(text);
        }
    };
    operations.onEnhancingState = [weak = QPointer(this), fileSession](bool enhancing) {
        if (sessionIsCurrent(weak, fileSession)) {
            weak->setIsEnhancing(enhancing);
        }
    };
    return FileTranscriptionWorkflowCoordinator(std::move(operations));
}

} // namespace velmora
