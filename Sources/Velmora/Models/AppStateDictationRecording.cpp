// The dictation's capture: the core's operations, with the ports and
// listener over this state's published values; every port and report holds
// the state weakly. The recording operations the views, the hotkey and the
// application call hand over to it.

#include "AppStateParts.h"
#include "AppStateReports.h"
#include "AppWorkspaceReadiness.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QPointer>

namespace velmora {

// Wires a recorder to this state in three bundles: services it works with, ports it reads through
// and a listener it reports to. Many services are plain pointers to members of this Parts, so
// those members have to outlive the returned recorder.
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
    // The operations supply the initial set of ports, and the assignments below fill in or replace
    // single entries. Taking this set later would overwrite them.
    DictationRecording::Ports ports = dictationOperations_.recordingPorts();
    ports.recordingState = readFrom(state, &AppState::recordingState);
    ports.isNetworkAvailable = readFrom(state, &AppState::isNetworkAvailable);
    ports.now = readFrom(state, &AppState::now);
    ports.playSound = reportTo(state, &AppState::playSoundEffect);
    ports.whisperReadiness = [models = &modelManager_] {
        return AppWorkspaceReadiness::localEngine(*models);
    };
    // A coordinator has no empty value to fall back on here, so a vanished state is reported as a
    // cancellation by exception.
    ports.makeLiveTranscriptionModeCoordinator = [state](quint64 session) {
        if (!state) {
            throw CancellationError();
        }
        return state->makeLiveTranscriptionModeCoordinator(session);
    };
    DictationRecording::Listener listener{
        .recordingState = reportTo(state, &AppState::setRecordingState),
        .engineRefusal = reportTo(state, &AppState::showEngineRefusal),
        .levels = reportTo(state, &AppState::showAudioLevels),
        .levelsSilenced = reportTo(state, &AppState::silenceAudioLevels),
        .processingStage = reportTo(state, &AppState::setProcessingStage),
        .interruptionNote = reportTo(state, &AppState::setInterruptionNote),
        .previousTakeCleared = reportTo(state, &AppState::clearPreviousTake),
        .cancelledTakeCleared = reportTo(state, &AppState::clearCancelledTake),
        .cancelConfirmation = reportTo(state, &AppState::setShowCancelConfirmation),
        .engineFallbackNotice = reportTo(state, &AppState::setEngineFallbackNotice),
        .streamingEngineReplaced = reportTo(state, &AppState::streamingEngineChanged),
        .autoStopRequested = reportTo(state, &AppState::requestAutoStop),
    };
    // The bundles are moved, so they must be complete by now; later changes to these locals would
    // not reach the recorder.
    return std::make_unique<DictationRecording>(std::move(services), std::move(ports),
                                                std::move(listener));
}

void AppState::showAudioLevels(float level, std::vector<float> levels) {
    setAudioLevel(level);
    setAudioLevels(std::move(levels));
}

// Keeps the number of levels and zeroes their values: three levels of 0.2, 0.7 and 0.4 become
// three zeros, and an empty list stays empty.
void AppState::silenceAudioLevels() {
    setAudioLevel(0.0F);
    setAudioLevels(std::vector<float>(audioLevels_.size(), 0.0F));
}

// Resets what the last take left behind. Unlike the reset after a cancellation, it also drops the
// last enhancement outcome, but it does not touch the transcript import progress.
void AppState::clearPreviousTake() {
    setInterruptionNote(std::nullopt);
    setRawTranscription(QString());
    setIsEnhancing(false);
    setProcessingStage(std::nullopt);
    setLastEnhancementOutcome(std::nullopt);
    parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
    setCompletionTitle(defaultCompletionTitle);
    setCompletionDetail(std::nullopt);
}

// Also clears the transcript import progress, but keeps the last enhancement outcome, so the two
// resets are not interchangeable.
void AppState::clearCancelledTake() {
    parts_->outputTargetMemory_.lastTranscriptionOutputTarget().reset();
    setInterruptionNote(std::nullopt);
    setRawTranscription(QString());
    setIsEnhancing(false);
    setProcessingStage(std::nullopt);
    setTranscriptImportProgress(std::nullopt);
    setCompletionTitle(defaultCompletionTitle);
    setCompletionDetail(std::nullopt);
}

// The request goes out through the onStopRecording callback instead of stopping the recorder
// directly. With no callback set, nothing happens.
void AppState::requestAutoStop() {
    if (onStopRecording) {
        onStopRecording();
    }
}

void AppState::startRecording() {
    parts_->recording_->start();
}

// An empty interruption means that no cause is passed on with the stop.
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

// Takes the recorder's cancelAfterAsking path, separate from cancelRecording, which passes its
// force flag to cancel.
void AppState::cancelProcessing() {
    parts_->recording_->cancelAfterAsking();
}

void AppState::discardRecordingForQuit() {
    parts_->recording_->discardForQuit();
}

// Wraps the message as an interruption with the cause captureFailed and hands it to the recorder's
// failure handler, not to its stop operation.
void AppState::handleCaptureFailure(const QString& message) {
    parts_->recording_->handleCaptureFailure(
        CaptureInterruption{CaptureInterruption::Cause::captureFailed, message});
}

} // namespace velmora
