// The ports and listener of the dictation's capture over this state's
// services and published values: every port and report holds the state
// weakly. The recording operations the views, the hotkey and the
// application call hand over to it.

#include "AppStateParts.h"
#include "AppWorkspaceReadiness.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QPointer>

namespace velmora {

std::unique_ptr<DictationRecording>
AppState::Parts::makeDictationRecording(Environment::AudioCaptureFactory makeAudioCapture) {
    const QPointer<AppState> state(&owner_);
    DictationRecording::Services services{
        .preferences = preferences_,
        .meetingCaptureSession = &meetingCaptureSession_,
        .permissions = &permissionsManager_,
        .diagnostics = &diagnosticsStore_,
        .history = &historyManager_,
        .modes = &modeManager_,
        .accessibilityContext = &accessibilityContextProvider_,
        .whisperModels = &modelManager_,
        .clock = &clock_,
        .makeAudioCapture = std::move(makeAudioCapture),
    };
    DictationRecording::Ports ports{
        .recordingState = [state] { return state ? state->recordingState() : RecordingState(); },
        .isNetworkAvailable = [state] { return state && state->isNetworkAvailable(); },
        .now = [state] { return state ? state->now() : QDateTime(); },
        .playSound =
            [state](SoundEffect effect) {
                if (state) {
                    state->parts_->playSound(effect);
                }
            },
        .resolvedBackend =
            [state] {
                return state ? state->resolvedBackendForCurrentConfiguration()
                             : TranscriptionBackend::whisperLocal;
            },
        .selectedBackend =
            [state] {
                return state ? state->selectedBackend() : TranscriptionBackend::whisperLocal;
            },
        .selectBackend =
            [state](TranscriptionBackend backend) {
                if (state) {
                    state->setSelectedBackend(backend);
                }
            },
        .preferredLocalBackend =
            [state] {
                return state ? state->engineChoice().preferredLocalBackend()
                             : TranscriptionBackend::whisperLocal;
            },
        .prepareLocalFallback =
            [state] { return state && state->engineChoice().prepareLocalFallbackModelIfNeeded(); },
        .hasAPIKey =
            [state](CloudProvider provider) {
                return state && state->parts_->apiKeyManager_.hasAPIKey(provider);
            },
        .whisperReadiness =
            [state] {
                if (!state) {
                    return DictationEngineReadiness{};
                }
                // A damaged model's file that was replaced since is given
                // its chance at this start, not only after a relaunch.
                WhisperModelManager& models = state->parts_->modelManager_;
                models.recheckDamagedModels();
                return AppWorkspaceReadiness::localEngine(models);
            },
        .parakeetModelDownloaded =
            [state] { return state && state->engineFactory().parakeetModelDownloaded(); },
        .streamingTranscriber =
            [state](TranscriptionBackend backend) -> std::optional<StreamingTranscriber> {
            return state ? state->engineFactory().streamingTranscriber(backend) : std::nullopt;
        },
        .modelName =
            [state] { return state ? state->currentFileTranscriptionModelName() : std::nullopt; },
        .transcribe = [state](std::filesystem::path audioURL, std::stop_token stop)
            -> QCoro::Task<DictationRun::TranscribedRecording> {
            if (!state) {
                throw CancellationError();
            }
            return state->dictationRun().transcribe(std::move(audioURL), std::move(stop));
        },
        .makeLiveTranscriptionModeCoordinator =
            [state](quint64 session) {
                if (!state) {
                    throw CancellationError();
                }
                return state->makeLiveTranscriptionModeCoordinator(session);
            },
        .retainAudioIfPossible =
            [state](const std::filesystem::path& recording) {
                return state ? state->parts_->completion_.retainAudioIfPossible(recording)
                             : std::nullopt;
            },
        .captureRecordingOutputTarget =
            [state] {
                if (state) {
                    state->parts_->outputTargetMemory_.recordingOutputTarget() =
                        state->parts_->outputTargetMemory_.captureRecordingOutputTarget();
                }
            },
        .forgetOutputTarget =
            [state] {
                if (state) {
                    state->parts_->outputTargetMemory_.recordingOutputTarget().reset();
                }
            },
        .errorDismissalDelay = &FeedbackDismissal::errorDelay,
        .autoDismissErrorStateIfNeeded = [state](RecordingFailure failure,
                                                 ContinuousClock::Duration delay,
                                                 std::stop_token stop) -> QCoro::Task<> {
            if (!state) {
                throw CancellationError();
            }
            return state->parts_->feedbackDismissal_.autoDismissErrorStateIfNeeded(
                std::move(failure), delay, std::move(stop));
        },
        .cancelFileJob =
            [state] {
                if (!state) {
                    return;
                }
                state->parts_->fileTranscriptionJobs_.fileTranscriptionSessionGate().invalidate();
                if (std::optional<WorkflowTask>& task =
                        state->parts_->fileTranscriptionJobs_.fileTranscriptionTask()) {
                    task->cancel();
                    task.reset();
                }
            },
    };
    DictationRecording::Listener listener{
        .recordingState =
            [state](RecordingState recording) {
                if (state) {
                    state->setRecordingState(std::move(recording));
                }
            },
        .engineRefusal =
            [state](RecordingFailure failure) {
                if (state) {
                    state->showEngineRefusal(std::move(failure));
                }
            },
        .levels =
            [state](float level, std::vector<float> levels) {
                if (state) {
                    state->setAudioLevel(level);
                    state->setAudioLevels(std::move(levels));
                }
            },
        .levelsSilenced =
            [state] {
                if (state) {
                    state->setAudioLevel(0.0F);
                    state->setAudioLevels(std::vector<float>(state->audioLevels_.size(), 0.0F));
                }
            },
        .processingStage =
            [state](std::optional<QString> stage) {
                if (state) {
                    state->setProcessingStage(std::move(stage));
                }
            },
        .interruptionNote =
            [state](QString note) {
                if (state) {
                    state->setInterruptionNote(std::move(note));
                }
            },
        .previousTakeCleared =
            [state] {
                if (!state) {
                    return;
                }
                state->setInterruptionNote(std::nullopt);
                state->setRawTranscription(QString());
                state->setIsEnhancing(false);
                state->setProcessingStage(std::nullopt);
                state->setLastEnhancementOutcome(std::nullopt);
                state->parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
                state->setCompletionTitle(defaultCompletionTitle);
                state->setCompletionDetail(std::nullopt);
            },
        .cancelledTakeCleared =
            [state] {
                if (!state) {
                    return;
                }
                state->parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
                state->setInterruptionNote(std::nullopt);
                state->setRawTranscription(QString());
                state->setIsEnhancing(false);
                state->setProcessingStage(std::nullopt);
                state->setTranscriptImportProgress(std::nullopt);
                state->setCompletionTitle(defaultCompletionTitle);
                state->setCompletionDetail(std::nullopt);
            },
        .cancelConfirmation =
            [state](bool show) {
                if (state) {
                    state->setShowCancelConfirmation(show);
                }
            },
        .engineFallbackNotice =
            [state](QString notice) {
                if (state) {
                    state->setEngineFallbackNotice(std::move(notice));
                }
            },
        .streamingEngineReplaced =
            [state] {
                if (state) {
                    Q_EMIT state->streamingEngineChanged();
                }
            },
        .autoStopRequested =
            [state] {
                if (state && state->onStopRecording) {
                    state->onStopRecording();
                }
            },
    };
    return std::make_unique<DictationRecording>(std::move(services), std::move(ports),
                                                std::move(listener));
}

void AppState::startRecording() {
    parts_->recording_->start();
}

void AppState::stopRecording(std::optional<CaptureInterruption> interruption) {
    parts_->recording_->stop(std::move(interruption));
}

void AppState::pauseRecording() {
    parts_->recording_->pause();
}

void AppState::resumeRecording() {
    parts_->recording_->resume();
}

void AppState::cancelRecording(bool force) {
    parts_->recording_->cancel(force);
}

void AppState::cancelProcessing() {
    parts_->recording_->cancelAfterAsking();
}

void AppState::discardRecordingForQuit() {
    parts_->recording_->discardForQuit();
}

void AppState::handleCaptureFailure(const QString& message) {
    parts_->recording_->handleCaptureFailure(
        CaptureInterruption{CaptureInterruption::Cause::captureFailed, message});
}

} // namespace velmora
