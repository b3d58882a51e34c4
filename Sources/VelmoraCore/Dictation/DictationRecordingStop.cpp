// How a dictation's take ends and becomes text: the stop, the transcription
// task with its checks, and every failure of that road.

#include "DictationRecording.h"
#include "DictationRecordingLog.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Presentation/MicrophoneLossNote.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/Time/EventLoopYield.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QPointer>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Only the loss of the microphone or of the sound server gives a value. A take cut short by sleep
// or another capture failure shows its message while processing, but is then judged like one the
// user stopped.
std::optional<MicrophoneLossNote::Lost>
lostInput(const std::optional<CaptureInterruption>& interruption) {
    if (!interruption) {
        return std::nullopt;
    }
    switch (interruption->cause) {
    case CaptureInterruption::Cause::microphoneWentAway:
        return MicrophoneLossNote::Lost::microphone;
    case CaptureInterruption::Cause::soundServerWentAway:
        return MicrophoneLossNote::Lost::soundServer;
    case CaptureInterruption::Cause::computerSlept:
    case CaptureInterruption::Cause::captureFailed:
        break;
    }
    return std::nullopt;
}

// An exception_ptr can only be examined by rethrowing it. The pointer must not be null; the
// callers pass one taken from current_exception().
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A take whose transcription failed is kept for a retry without a length:
// only a transcription that heard nothing records the length it measured.
constexpr double failedTakeDuration = 0.0;

} // namespace

// Stop

void DictationRecording::stop(std::optional<CaptureInterruption> interruption) {
    // While starting there is no take to transcribe yet, so nothing is asked and nothing is kept.
    if (phase() == RecordingState::Case::starting) {
        cancel(true);
        return;
    }
    if (!isActiveRecording()) {
        return;
    }
    captureSessionGate_.activeGeneration.reset();
    listener_.levelsSilenced();
    // The length has to be read before the start date is reset, since takeSeconds() counts from
    // that date. The value then lives on in stoppedTake_.
    const std::optional<double> captured = takeSeconds();
    recordingStartDate_.reset();
    show(RecordingState::processing());
    // An interruption's own message takes the place of the usual stage text, here and again when
    // the transcription begins.
    listener_.processingStage(interruption ? interruption->message : validatingAudioStage);

    if (audioCapture_) {
        audioCapture_->setStreamingCallback({});
    }
    // The preview's samples are never used: the text always comes from the
    // recorded file.
    std::shared_ptr<QCoro::Task<std::vector<float>>> streamingStopped;
    // The session is taken out of the member first, so nothing else can end it a second time. A
    // running session is stopped and its task awaited in the pipeline; one that is not streaming
    // is just cancelled.
    if (const std::optional<ActiveStreamingSession> streaming =
            std::exchange(activeStreamingSession_, {})) {
        if (streaming->engine->isStreaming()) {
            streamingStopped = std::make_shared<QCoro::Task<std::vector<float>>>(
                streaming->engine->stopStreaming(streaming->session));
        } else {
            streaming->engine->cancelStreaming(streaming->session);
        }
    }
    std::shared_ptr<QCoro::Task<>> captureStopped;
    if (audioCapture_) {
        // A QCoro::Task starts running when it is created, so the capture begins to stop here, and
        // the pipeline only waits for it to finish.
        captureStopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }
    if (transcriptionTask_) {
        transcriptionTask_->cancel();
    }
    // A new session makes the generation of an earlier transcription out of date. The same number
    // is stored in stoppedTake_, so takeSeconds() reports this length only as long as this session
    // is the current one.
    const quint64 generation = liveTranscriptionSessionGate_.beginSession();
    stoppedTake_ = captured ? std::optional(StoppedTake{generation, *captured}) : std::nullopt;
    const std::optional<fs::path> audioURL =
        audioCapture_ ? audioCapture_->lastRecordingURL() : std::nullopt;

    // The body starts at once, while this recording certainly exists; the
    // pipeline checks for it after every suspension.
    transcriptionTask_ = WorkflowTask::run([this, streamingStopped, captureStopped, generation,
                                            audioURL, interruption](std::stop_token stop) {
        // The lambda is not a coroutine itself. Its captures are copied into the parameters of the
        // pipeline, which live in that coroutine's frame after the lambda is gone.
        return runTranscriptionPipeline(streamingStopped, captureStopped, generation, audioURL,
                                        interruption, std::move(stop));
    });
}

QCoro::Task<> DictationRecording::runTranscriptionPipeline(
    std::shared_ptr<QCoro::Task<std::vector<float>>> streaming,
    std::shared_ptr<QCoro::Task<>> captureStopped, quint64 generation,
    std::optional<fs::path> audioURL, std::optional<CaptureInterruption> interruption,
    std::stop_token stop) {
    // After a co_await this may be a dangling pointer. The members are used again only once this
    // guard has been tested, and any new suspension point needs the same test.
    const QPointer<DictationRecording> recording(this);
    // The stop sound comes one turn after the stop, unless the dictation was
    // cancelled meanwhile. Playing it here rather than from a task of its own
    // keeps it ahead of the outcome even when every step below is already done.
    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
    if (!recording) {
        co_return;
    }
    if (phase() == RecordingState::Case::processing) {
        ports_.playSound(SoundEffect::recordStop);
    }
    // Both waits use only values of this frame, so one test of the guard after them is enough. The
    // samples are dropped, but the preview has finished before the file is read.
    if (streaming) {
        const std::vector<float> unused = co_await std::move(*streaming);
    }
    if (captureStopped) {
        co_await std::move(*captureStopped);
    }
    if (!recording) {
        co_return;
    }
    // The generation catches a newer stop, which shows the same processing phase; the phase
    // catches a state that changed within the session. Either way the take is abandoned and its
    // file deleted.
    if (!liveTranscriptionSessionGate_.isCurrent(generation) ||
        phase() != RecordingState::Case::processing) {
        qCInfo(lcDictationRecording)
            << "Recording session changed before transcription started, aborting";
        if (audioURL) {
            cleanupAudioFile(*audioURL);
        }
        co_return;
    }
    // Without a file there is nothing to keep for a retry, so only the error is shown and no
    // library record is made.
    if (!audioURL) {
        listener_.processingStage(std::nullopt);
        show(RecordingState::error(RecordingFailure::noAudioRecorded()));
        qCCritical(lcDictationRecording) << "No audio URL after recording";
        ports_.forgetOutputTarget();
        co_return;
    }

    // A take the microphone or the sound server cut short, and how.
    const std::optional<MicrophoneLossNote::Lost> lost = lostInput(interruption);
    // True for a lost sound server as well as for a lost microphone, despite the name.
    const bool microphoneWentAway = lost.has_value();
    // The lambda refers to lost in this coroutine's frame, which stays in place across
    // suspensions. It is only called when lost has a value; without one it would pick the
    // microphone wording.
    const auto cutShort = [&lost](double seconds) {
        return lost == MicrophoneLossNote::Lost::soundServer
                   ? RecordingFailure::soundServerWentAway(seconds)
                   : RecordingFailure::microphoneWentAway(seconds);
    };
    // What a take the microphone cut short heard; unknown until the file is
    // read, and nothing that can be transcribed when it does not pass.
    double secondsHeard = 0.0;
    // Set once the validator has accepted the file. After a failure it tells a file that did not
    // pass, which leaves no record, from one that passed but gave no text, which is kept for a
    // retry.
    bool heardAnything = false;
    std::exception_ptr failure;
    try {
        const TranscriptionAudioMetadata metadata =
            TranscriptionAudioValidator::validateForTranscription(*audioURL, minimumAudioDuration);
        qCDebug(lcDictationRecording, "Audio file: %s size=%lld bytes frames=%lld duration=%fs",
                audioURL->filename().c_str(), static_cast<long long>(metadata.fileSizeBytes),
                static_cast<long long>(metadata.frameCount), metadata.durationSeconds);
        secondsHeard = metadata.durationSeconds;
        heardAnything = true;
        if (microphoneWentAway) {
            const QString note = MicrophoneLossNote::text(metadata.durationSeconds, *lost);
            qCInfo(lcDictationRecording).noquote() << note;
            listener_.interruptionNote(note);
        }
        // The check has already shown the error and disposed of the file when it returns true, so
        // the pipeline must end here without going through failTranscription().
        if (handleCloudTranscriptionPreflightNetworkLoss(*audioURL)) {
            co_return;
        }
        listener_.processingStage(interruption ? interruption->message : transcribingStage);

        QCoro::Task<DictationRun::TranscribedRecording> transcribing =
            ports_.transcribe(*audioURL, stop);
        DictationRun::TranscribedRecording transcribed = co_await std::move(transcribing);
        if (!recording) {
            co_return;
        }
        // An engine may still return a result after the stop was requested. Throwing here sends
        // that case down the same road as an engine that reports the cancellation itself.
        if (stop.stop_requested()) {
            throw CancellationError();
        }

        // The raw text decides, not the processed one. If words were heard but the clean-up left
        // none, the take still goes on to the mode coordinator.
        if (transcribed.result.text.isEmpty()) {
            // A take cut short says so, not that nothing was said.
            showWordless(*audioURL,
                         microphoneWentAway ? cutShort(metadata.durationSeconds)
                                            : RecordingFailure::noSpeechDetected(),
                         metadata.durationSeconds, transcribed.result.language);
            co_return;
        }

        // The context is read after the transcription, so the mode follows the app in front when
        // the text is ready, not the one in which the recording began.
        const AccessibilityContextCapture context = accessibilityContext_.captureContext();
        const std::optional<QString> frontmostIdentifier =
            context.frontmostApp ? context.frontmostApp->bundleIdentifier : std::nullopt;
        TranscriptionResult result = transcribed.result;
        // The length measured from the validated file replaces whatever the engine reported.
        result.duration = metadata.durationSeconds;
        LiveTranscriptionModeCoordinator::Request request{
            .text = transcribed.processedText,
            .result = std::move(result),
            .voiceCommandResult = transcribed.voice,
            .mode = modes_.modeForCurrentApp(frontmostIdentifier),
            .audioURL = *audioURL,
        };
        // The coordinator is a local of this frame and so outlives the routing task it starts,
        // which is awaited before the frame ends.
        const LiveTranscriptionModeCoordinator coordinator =
            ports_.makeLiveTranscriptionModeCoordinator(generation);
        QCoro::Task<> routing = coordinator.execute(std::move(request), stop);
        co_await std::move(routing);
        co_return;
    } catch (...) {
        // A coroutine cannot co_await inside a catch handler, so the exception is stored and dealt
        // with after the block.
        failure = std::current_exception();
    }
    if (!recording) {
        co_return;
    }
    // A take cut short says so whatever the engine made of what was left: an
    // engine that heard no words in it fails as the loss does.
    if (microphoneWentAway && !isCancellation(failure) &&
        liveTranscriptionSessionGate_.isCurrent(generation)) {
        qCWarning(lcDictationRecording, "Transcription of a take cut short failed: %s",
                  qUtf8Printable(describeException(failure)));
        // Cancelled and superseded takes do not get here; they go on to failTranscription(). A
        // take of 12.5 seconds that passed validation is shown and kept with that length, while a
        // rejected file is only reported.
        if (!heardAnything) {
            showNothingKept(*audioURL, *lost);
            co_return;
        }
        showWordless(*audioURL, cutShort(secondsHeard), secondsHeard, std::nullopt);
        co_return;
    }
    QCoro::Task<> failing = failTranscription(failure, generation, audioURL, stop);
    co_await std::move(failing);
}

void DictationRecording::showWordless(const fs::path& audioURL, const RecordingFailure& failure,
                                      double duration, const std::optional<QString>& language) {
    // The audio is retained before cleanupAudioFile() deletes the recording. In the opposite order
    // there would be no file left to keep for the retry.
    recordRetryableFailedTranscription(audioURL, failure, duration, language);
    listener_.processingStage(std::nullopt);
    show(RecordingState::error(failure));
    cleanupAudioFile(audioURL);
    ports_.forgetOutputTarget();
    // Silent, and shown until the user dismisses it or starts again.
}

void DictationRecording::showNothingKept(const fs::path& audioURL, MicrophoneLossNote::Lost lost) {
    // No library record: there is nothing a retry could transcribe.
    const RecordingFailure failure = lost == MicrophoneLossNote::Lost::soundServer
                                         ? RecordingFailure::soundServerWentAway(0.0)
                                         : RecordingFailure::microphoneWentAway(0.0);
    // The pipeline sends its note only after the file has passed validation, so here the note
    // still has to be sent. It carries the same text as the error, with a length of zero.
    listener_.interruptionNote(failure.message());
    listener_.processingStage(std::nullopt);
    show(RecordingState::error(failure));
    cleanupAudioFile(audioURL);
    ports_.forgetOutputTarget();
}

QCoro::Task<> DictationRecording::failTranscription(std::exception_ptr error, quint64 generation,
                                                    std::optional<fs::path> audioURL,
                                                    std::stop_token stop) {
    // This comes before any change of state, so that an old session cannot overwrite what a newer
    // take shows. It only deletes its own file.
    if (!liveTranscriptionSessionGate_.isCurrent(generation)) {
        qCInfo(lcDictationRecording)
            << "Ignoring completion from a superseded transcription session";
        if (audioURL) {
            cleanupAudioFile(*audioURL);
        }
        co_return;
    }
    if (isCancellation(error)) {
        listener_.processingStage(std::nullopt);
        ports_.forgetOutputTarget();
        // Idle is shown only in place of the processing phase; a state that was set meanwhile is
        // left alone.
        if (phase() == RecordingState::Case::processing) {
            show(RecordingState::idle());
        }
        co_return;
    }
    const RecordingFailure failure = recordingFailure(error);
    listener_.processingStage(std::nullopt);
    show(RecordingState::error(failure));
    diagnostics_.record(DiagnosticsEvent::recordingFailed);
    ports_.playSound(SoundEffect::error);
    qCCritical(lcDictationRecording, "Transcription failed: %s",
               qUtf8Printable(describeException(error)));
    if (audioURL) {
        // The failed take is recorded with a length of 0.0 and no language, before its file is
        // deleted.
        recordRetryableFailedTranscription(*audioURL, failure, failedTakeDuration, std::nullopt);
        cleanupAudioFile(*audioURL);
    }
    ports_.forgetOutputTarget();
    // Without a delay the error stays on show. The wait runs inside the transcription task with
    // its stop token, and no member is used after it, so the recording need not be checked again.
    if (const std::optional<ContinuousClock::Duration> delay =
            ports_.errorDismissalDelay(failure)) {
        QCoro::Task<> dismissal = ports_.autoDismissErrorStateIfNeeded(failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

// Returns true when a cloud backend is selected and there is no network. The failure has then been
// fully handled, with the take kept for a retry where possible; false means that nothing was
// changed.
bool DictationRecording::handleCloudTranscriptionPreflightNetworkLoss(const fs::path& audioURL) {
    if (!isCloud(ports_.selectedBackend()) || ports_.isNetworkAvailable()) {
        return false;
    }
    const RecordingFailure failure = RecordingFailure::networkUnavailable();
    recordRetryableFailedTranscription(audioURL, failure, failedTakeDuration, std::nullopt);
    listener_.processingStage(std::nullopt);
    show(RecordingState::error(failure));
    ports_.playSound(SoundEffect::error);
    cleanupAudioFile(audioURL);
    ports_.forgetOutputTarget();
    return true;
}

RecordingFailure DictationRecording::recordingFailure(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionError& transcriptionError) {
        const std::optional<CloudProvider> provider = cloudProvider(ports_.selectedBackend());
        // Only a missing key with a cloud backend selected is answered here, since the message
        // names the provider. Everything else falls through both handlers to the general mapping,
        // which reads the same exception_ptr again.
        if (transcriptionError.errorCase() == TranscriptionError::Case::missingAPIKey && provider) {
            return RecordingFailure::missingAPIKey(toRawValue(*provider));
        }
    } catch (...) {
    }
    return RecordingFailure::from(error);
}

std::optional<TranscriptionRecord> DictationRecording::recordRetryableFailedTranscription(
    const fs::path& audioURL, const RecordingFailure& failure, double duration,
    const std::optional<QString>& language) {
    // A record is added only if the audio could be retained, because a retry needs it. The file at
    // audioURL itself is left to the callers, which delete it afterwards.
    const std::optional<QString> audioFileIdentifier = ports_.retainAudioIfPossible(audioURL);
    if (!audioFileIdentifier) {
        return std::nullopt;
    }
    return history_.addFailedRecord(FailedRecordMessage::make(failure), language, duration,
                                    displayName(ports_.selectedBackend()), ports_.modelName(),
                                    audioFileIdentifier, modes_.activeMode().name);
}

} // namespace velmora
