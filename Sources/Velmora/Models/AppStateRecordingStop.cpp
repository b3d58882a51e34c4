// How AppState stops a dictation and turns the recording into text: the
// stop itself, the transcription task with its checks, and every failure of
// that road (the failure shown, a retryable library record with the kept
// audio, the deletion of the temporary recording, the dismissal).

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/Time/EventLoopYield.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QPointer>

namespace velmora {

namespace fs = std::filesystem;

// Stands from the stop until the audio has passed its checks, unless an interruption message takes
// its place.
const QString AppState::validatingAudioStage = QStringLiteral("Validating audio…");

namespace {

// An exception_ptr reveals its type only when rethrown. The pointer must not be null, since
// rethrowing a null one is undefined.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Does the synchronous half of a stop: the state is processing before anything suspends, and the
// transcription task takes over from there. A call while the state is neither starting nor active
// changes nothing.
void AppState::stopRecording(std::optional<QString> interruptionMessage) {
    // A recording that is still starting is cancelled instead of transcribed, so no pipeline runs
    // and the interruption message is dropped.
    if (recordingState_.stateCase() == RecordingState::Case::starting) {
        cancelRecording(true);
        return;
    }
    if (!isActiveRecording()) {
        return;
    }
    captureSessionGate_.activeGeneration.reset();
    setAudioLevel(0.0F);
    // The level count is kept, so 12 levels become 12 zeros and not an empty list.
    setAudioLevels(std::vector<float>(audioLevels_.size(), 0.0F));
    recordingStartDate_.reset();
    // Must come before the task is created: the pipeline gives up when it finds any state but
    // processing.
    setRecordingState(RecordingState::processing());
    setProcessingStage(interruptionMessage.value_or(validatingAudioStage));

    if (audioCapture_) {
        audioCapture_->setStreamingCallback({});
    }
    // The preview's samples are never used: the text always comes from the
    // recorded file.
    std::shared_ptr<QCoro::Task<std::vector<float>>> streamingStopped;
    // The exchange empties the member first, so this session cannot be ended a second time through
    // it.
    if (const std::optional<ActiveStreamingSession> streaming =
            std::exchange(activeStreamingSession_, {})) {
        if (streaming->engine->isStreaming()) {
            // QCoro tasks start eagerly, so the stop is already under way here and is only awaited
            // later. A task is move-only; the shared pointer lets the lambda below capture it by
            // copy.
            streamingStopped = std::make_shared<QCoro::Task<std::vector<float>>>(
                streaming->engine->stopStreaming(streaming->session));
        } else {
            streaming->engine->cancelStreaming(streaming->session);
        }
    }
    std::shared_ptr<QCoro::Task<>> captureStopped;
    if (audioCapture_) {
        captureStopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }
    // Cancelling only requests a stop, so an older run may still finish. The new generation below
    // is what makes it recognise itself as superseded.
    if (transcriptionTask_) {
        transcriptionTask_->cancel();
    }
    const quint64 generation = liveTranscriptionSessionGate_.beginSession();
    // Read now and handed over by value, so a later recording cannot change which file this run
    // transcribes and deletes.
    const std::optional<fs::path> audioURL =
        audioCapture_ ? audioCapture_->lastRecordingURL() : std::nullopt;

    // The body starts at once, while this state certainly exists; the
    // pipeline checks for it after every suspension.
    transcriptionTask_ = WorkflowTask::run([this, streamingStopped, captureStopped, generation,
                                            audioURL, interruptionMessage](std::stop_token stop) {
        return runTranscriptionPipeline(streamingStopped, captureStopped, generation, audioURL,
                                        interruptionMessage, std::move(stop));
    });
}

// Waits for the stops, checks the recording, transcribes it and routes the text. Parameters are
// taken by value because the coroutine outlives the call that started it. Errors from validation,
// transcription and routing all end in failTranscription.
QCoro::Task<>
AppState::runTranscriptionPipeline(std::shared_ptr<QCoro::Task<std::vector<float>>> streaming,
                                   std::shared_ptr<QCoro::Task<>> captureStopped,
                                   quint64 generation, std::optional<fs::path> audioURL,
                                   std::optional<QString> interruptionMessage,
                                   std::stop_token stop) {
    // Turns null when the state is destroyed. Locals and parameters live in the coroutine frame
    // and stay usable then, but members do not.
    const QPointer<AppState> state(this);
    // The stop sound comes one turn after the stop, unless the dictation was
    // cancelled meanwhile. Playing it here rather than from a task of its own
    // keeps it ahead of the outcome even when every step below is already done.
    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
    if (!state) {
        co_return;
    }
    if (recordingState_.stateCase() == RecordingState::Case::processing) {
        playSound(SoundEffect::recordStop);
    }
    // Neither wait touches a member, so one check of the state after both is enough. The capture
    // has to be finished before the file is validated.
    if (streaming) {
        const std::vector<float> unused = co_await std::move(*streaming);
    }
    if (captureStopped) {
        co_await std::move(*captureStopped);
    }
    if (!state) {
        co_return;
    }
    // The generation catches a newer session, and the state catches a dictation that left
    // processing without one. Either way the recording is deleted with no failure shown.
    if (!liveTranscriptionSessionGate_.isCurrent(generation) ||
        recordingState_.stateCase() != RecordingState::Case::processing) {
        qCInfo(lcAppState) << "Recording session changed before transcription started, aborting";
        if (audioURL) {
            cleanupAudioFile(*audioURL);
        }
        co_return;
    }
    // Without a file there is nothing to retry, so the error is shown but no library record is
    // made.
    if (!audioURL) {
        setProcessingStage(std::nullopt);
        setRecordingState(RecordingState::error(RecordingFailure::noAudioRecorded()));
        qCCritical(lcAppState) << "No audio URL after recording";
        outputTargetMemory_.recording().reset();
        co_return;
    }

    // C++ forbids co_await inside a catch handler, so the exception is carried out of it and
    // handled below.
    std::exception_ptr failure;
    try {
        const TranscriptionAudioMetadata metadata =
            TranscriptionAudioValidator::validateForTranscription(*audioURL, minimumAudioDuration);
        qCDebug(lcAppState, "Audio file: %s size=%lld bytes frames=%lld duration=%fs",
                audioURL->filename().c_str(), static_cast<long long>(metadata.fileSizeBytes),
                static_cast<long long>(metadata.frameCount), metadata.durationSeconds);
        // True means the failure has been shown, recorded and cleaned up already, so nothing more
        // may be done with this recording.
        if (handleCloudTranscriptionPreflightNetworkLoss(*audioURL)) {
            co_return;
        }
        setProcessingStage(interruptionMessage.value_or(transcribingStage));

        QCoro::Task<DictationRun::TranscribedRecording> transcribing =
            dictationRun_->transcribe(*audioURL, stop);
        DictationRun::TranscribedRecording transcribed = co_await std::move(transcribing);
        if (!state) {
            co_return;
        }
        // An engine may return text despite the stop. Throwing here sends that text down the
        // cancellation path instead of inserting it.
        if (stop.stop_requested()) {
            throw CancellationError();
        }

        // Tests the engine's own text, not the processed one, so speech that processing reduces to
        // nothing still goes on to routing.
        if (transcribed.result.text.isEmpty()) {
            const RecordingFailure noSpeech = RecordingFailure::noSpeechDetected();
            // Has to precede the cleanup, which deletes the file the record's audio is retained
            // from. The measured duration is known here, so a 2.5 second recording is recorded as
            // 2.5.
            recordRetryableFailedTranscription(*audioURL, noSpeech, metadata.durationSeconds,
                                               transcribed.result.language);
            setProcessingStage(std::nullopt);
            setRecordingState(RecordingState::error(noSpeech));
            cleanupAudioFile(*audioURL);
            outputTargetMemory_.recording().reset();
            // Like every other no-speech failure, this one goes away after
            // its short delay instead of staying up for good.
            QCoro::Task<> dismissal =
                autoDismissErrorStateIfNeeded(noSpeech, *errorDismissalDelay(noSpeech), stop);
            co_await std::move(dismissal);
            co_return;
        }

        // Captured after transcription, so the mode follows the app in front now, not the one in
        // front when recording began.
        const AccessibilityContextCapture context = accessibilityContextProvider_.captureContext();
        const std::optional<QString> frontmostIdentifier =
            context.frontmostApp ? context.frontmostApp->bundleIdentifier : std::nullopt;
        TranscriptionResult result = transcribed.result;
        result.duration = metadata.durationSeconds;
        DictationRun::RouteRequest request{
            .session = generation,
            .text = transcribed.processedText,
            .result = std::move(result),
            .voiceCommandResult = transcribed.voice,
            .mode = modeManager_.modeForCurrentApp(frontmostIdentifier),
            .audioURL = *audioURL,
        };
        QCoro::Task<> routing = dictationRun_->route(std::move(request), stop);
        co_await std::move(routing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception may have arrived after the state was destroyed, so this check precedes the
    // member call.
    if (!state) {
        co_return;
    }
    QCoro::Task<> failing = failTranscription(failure, generation, audioURL, stop);
    co_await std::move(failing);
}

// Sorts an error into superseded, cancelled or failed, in that order. The superseded check comes
// first because an old run, even a cancelled one, must not reset the stage or output target of its
// successor.
QCoro::Task<> AppState::failTranscription(std::exception_ptr error, quint64 generation,
                                          std::optional<fs::path> audioURL, std::stop_token stop) {
    if (!liveTranscriptionSessionGate_.isCurrent(generation)) {
        qCInfo(lcAppState) << "Ignoring completion from a superseded transcription session";
        if (audioURL) {
            cleanupAudioFile(*audioURL);
        }
        co_return;
    }
    // A cancellation is no failure: it makes no sound, diagnostics event or library record. The
    // state returns to idle only from processing, so a state set meanwhile by something else is
    // kept.
    if (isCancellation(error)) {
        setProcessingStage(std::nullopt);
        outputTargetMemory_.recording().reset();
        if (recordingState_.stateCase() == RecordingState::Case::processing) {
            setRecordingState(RecordingState::idle());
        }
        co_return;
    }
    const RecordingFailure failure = recordingFailure(error);
    setProcessingStage(std::nullopt);
    setRecordingState(RecordingState::error(failure));
    diagnosticsStore_.record(DiagnosticsEvent::recordingFailed);
    playSound(SoundEffect::error);
    qCCritical(lcAppState, "Transcription failed: %s", qUtf8Printable(describeException(error)));
    if (audioURL) {
        // The measured duration belongs to the try block of the pipeline and may never have been
        // obtained, so the record gets 0.0 and no language. Retaining the audio must again come
        // before the cleanup.
        recordRetryableFailedTranscription(*audioURL, failure, 0.0, std::nullopt);
        cleanupAudioFile(*audioURL);
    }
    outputTargetMemory_.recording().reset();
    // A failure without a delay stays up. Otherwise the wait belongs to this same task, and its
    // stop token is passed along.
    if (const std::optional<ContinuousClock::Duration> delay = errorDismissalDelay(failure)) {
        QCoro::Task<> dismissal = autoDismissErrorStateIfNeeded(failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

// Fails early when a cloud backend is selected and the network is down. A local backend returns
// false even when offline, and so does a cloud backend with a connection.
bool AppState::handleCloudTranscriptionPreflightNetworkLoss(const fs::path& audioURL) {
    if (!isCloud(selectedBackend()) || isNetworkAvailable_) {
        return false;
    }
    const RecordingFailure failure = RecordingFailure::networkUnavailable();
    recordRetryableFailedTranscription(audioURL, failure, 0.0, std::nullopt);
    setProcessingStage(std::nullopt);
    setRecordingState(RecordingState::error(failure));
    playSound(SoundEffect::error);
    cleanupAudioFile(audioURL);
    outputTargetMemory_.recording().reset();
    return true;
}

// Names the provider when a cloud backend lacks its key. A missing key without a cloud provider,
// and every other exception, falls through to the general conversion. The provider comes from the
// backend selected now.
RecordingFailure AppState::recordingFailure(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionError& transcriptionError) {
        const std::optional<CloudProvider> provider = cloudProvider(selectedBackend());
        if (transcriptionError.errorCase() == TranscriptionError::Case::missingAPIKey && provider) {
            return RecordingFailure::missingAPIKey(toRawValue(*provider));
        }
    } catch (...) {
    }
    return RecordingFailure::from(error);
}

// Returns nothing when the audio cannot be retained, so no failed record is added without audio to
// retry. Call it while the temporary recording still exists.
std::optional<TranscriptionRecord>
AppState::recordRetryableFailedTranscription(const fs::path& audioURL,
                                             const RecordingFailure& failure, double duration,
                                             const std::optional<QString>& language) {
    const std::optional<QString> audioFileIdentifier = retainAudioIfPossible(audioURL);
    if (!audioFileIdentifier) {
        return std::nullopt;
    }
    // Backend, model and mode are read at the moment of failure, not when the recording began.
    return historyManager_.addFailedRecord(
        FailedRecordMessage::make(failure), language, duration, displayName(selectedBackend()),
        currentFileTranscriptionModelName(), audioFileIdentifier, modeManager_.activeMode().name);
}

} // namespace velmora
