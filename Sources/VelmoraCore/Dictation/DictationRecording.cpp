// How a dictation's take starts: the checks that may refuse it, the
// fall-back from a cloud provider whose key vanished, and the start-up task
// that waits for a cancelled take's clean-up, sets up the live preview and
// starts the microphone.

#include "DictationRecording.h"

#include "DictationRecordingLog.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Dictation/EngineFallbackNotice.h"
#include "VelmoraCore/Dictation/LocalModelRecordingPreflight.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/Time/EventLoopYield.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace velmora {

namespace fs = std::filesystem;

namespace {

QString cloudProviderLogName(TranscriptionBackend backend) {
    const std::optional<CloudProvider> provider = cloudProvider(backend);
    return provider ? toRawValue(*provider) : QStringLiteral("nil");
}

} // namespace

// The dictation's log has always been the application state's.
Q_LOGGING_CATEGORY(lcDictationRecording, "com.dantrel.AppState")

DictationRecording::DictationRecording(Services services, Ports ports, Listener listener)
    : preferences_(std::move(services.preferences))
    , meetingCaptureSession_(givenService(services.meetingCaptureSession, "DictationRecording",
                                          "meetingCaptureSession"))
    , permissions_(givenService(services.permissions, "DictationRecording", "permissions"))
    , diagnostics_(givenService(services.diagnostics, "DictationRecording", "diagnostics"))
    , history_(givenService(services.history, "DictationRecording", "history"))
    , modes_(givenService(services.modes, "DictationRecording", "modes"))
    , accessibilityContext_(
          givenService(services.accessibilityContext, "DictationRecording", "accessibilityContext"))
    , whisperModels_(givenService(services.whisperModels, "DictationRecording", "whisperModels"))
    , clock_(givenService(services.clock, "DictationRecording", "clock"))
    , ports_(std::move(ports))
    , listener_(std::move(listener)) {
    // A first engine exists from construction on, in wholeBuffer mode;
    // rebuildStreamingEngineIfNeeded swaps it at a later start when the setting asks for another
    // mode.
    streamingEngine_ = makeStreamingEngine(StreamingWhisperEngine::Mode::wholeBuffer);
    createAudioCapture(std::move(services.makeAudioCapture));
}

DictationRecording::~DictationRecording() = default;

// Start

void DictationRecording::start() {
    // Comes first because the refusal checks and the start-up task read selectedBackend() rather
    // than resolving the engine again.
    ports_.selectBackend(ports_.resolvedBackend());
    // A second start while a take is starting, recording or being transcribed ends here and leaves
    // that take's generation and task alone.
    if (!ports_.recordingState().isSettled()) {
        return;
    }
    if (refuseStartIfNeeded()) {
        return;
    }

    listener_.previousTakeCleared();
    // The old task may still be suspended in its start-up. Cancelling reaches it through its stop
    // token, which isStarting reads when it resumes.
    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
    }
    // Makes everything an earlier start left behind stale. With the counter going from 4 to 5, a
    // start-up holding 4 fails isStarting, its finish leaves the new task's handle alone, and
    // preview blocks queued under 4 are dropped.
    const qint64 generation = ++recordingStartupGeneration_;
    // Must come before the task is run: isStarting reads the phase back through the ports and
    // gives up on anything but starting.
    show(RecordingState::starting());
    recordingStartDate_.reset();
    ports_.playSound(SoundEffect::recordStart);

    // The body starts at once, while this recording certainly exists; the
    // start-up checks for it after every suspension.
    recordingStartupTask_ = WorkflowTask::run([this, generation](std::stop_token stop) {
        return runRecordingStartup(generation, std::move(stop));
    });
}

// True ends the start. The checks run in order and the first that applies decides what the user
// sees, so moving one changes the message. False can also mean that the engine was switched to a
// local one on the way.
bool DictationRecording::refuseStartIfNeeded() {
    if (meetingCaptureSession_.phase() != MeetingLiveCapturePhase::idle) {
        show(RecordingState::error(
            RecordingFailure::generic(liveMeetingActiveMessage, std::nullopt)));
        return true;
    }
    const TranscriptionBackend backend = ports_.selectedBackend();
    qCInfo(lcDictationRecording, "startRecording: selectedBackend=%s cloudProvider=%s",
           qUtf8Printable(toRawValue(backend)), qUtf8Printable(cloudProviderLogName(backend)));

    if (permissions_.checkRecordingReady()) {
        if (permissions_.isSoundServerMissing()) {
            show(RecordingState::error(RecordingFailure::soundServerUnavailable()));
        } else if (permissions_.microphoneStatus() == PermissionStatus::granted) {
            show(RecordingState::error(RecordingFailure::microphonePermissionRequired()));
        } else {
            const QCoro::Task<> detached = requestMicrophoneThenStart();
        }
        return true;
    }
    if (!permissions_.checkPasteReady()) {
        qCInfo(lcDictationRecording)
            << "Paste access not granted — text insertion will use the clipboard fallback";
    }
    // Stands before the key check, so in local-only mode a cloud engine is refused outright and
    // never reaches the local fall-back below.
    if (preferences_.localOnlyMode() && isCloud(backend)) {
        show(RecordingState::error(RecordingFailure::localOnlyModeEnabled()));
        return true;
    }
    // A damaged model's file that was replaced since is given its chance at
    // this start, not only after a relaunch.
    whisperModels_.recheckDamagedModels();
    // Needs the recheck above to have run, since the readiness read here takes damaged models into
    // account.
    if (const std::optional<RecordingFailure> missingModel = LocalModelRecordingPreflight::failure(
            backend, ports_.whisperReadiness(), ports_.parakeetModelDownloaded())) {
        listener_.engineRefusal(*missingModel);
        return true;
    }
    // Asked before the key: a cloud engine with neither network nor key is refused as
    // networkUnavailable, and no fall-back is tried.
    if (isCloud(backend) && !ports_.isNetworkAvailable()) {
        show(RecordingState::error(RecordingFailure::networkUnavailable()));
        return true;
    }
    const std::optional<CloudProvider> provider = cloudProvider(backend);
    // Local engines have no provider and skip this block. For a cloud engine, a missing key
    // refuses the start only when no local engine can be made ready; otherwise the same start goes
    // on with the local one.
    if (provider && !ports_.hasAPIKey(*provider)) {
        if (!ports_.prepareLocalFallback()) {
            listener_.engineRefusal(RecordingFailure::missingAPIKey(toRawValue(*provider)));
            return true;
        }
        qCCritical(lcDictationRecording, "Missing API key for %s; switching to Local backend",
                   qUtf8Printable(toRawValue(*provider)));
        // The local variable backend still names the cloud engine after this. The notice therefore
        // asks selectedBackend() again, as do the later start-up steps.
        ports_.selectBackend(ports_.preferredLocalBackend());
        listener_.engineFallbackNotice(
            EngineFallbackNotice::localFallbackMessage(*provider, ports_.selectedBackend()));
    }
    return false;
}

// The start that led here has already returned. A grant calls start() from the top, so the phase,
// the engine and the refusal checks are evaluated anew, as they may have changed while the
// question was open.
QCoro::Task<> DictationRecording::requestMicrophoneThenStart() {
    const QPointer<DictationRecording> recording(this);
    PermissionsManager* const permissions = &permissions_;
    QCoro::Task<bool> asking = permissions->requestMicrophone();
    const bool granted = co_await std::move(asking);
    if (!recording) {
        co_return;
    }
    if (granted) {
        start();
        co_return;
    }
    // The failure's button leads to the settings; nothing opens unasked.
    show(RecordingState::error(permissions->isSoundServerMissing()
                                   ? RecordingFailure::soundServerUnavailable()
                                   : RecordingFailure::microphonePermissionRequired()));
}

QCoro::Task<> DictationRecording::runRecordingStartup(qint64 generation, std::stop_token stop) {
    const QPointer<DictationRecording> recording(this);
    // Drops the task handle only while this start is still the current one. If start 5 has
    // replaced start 4, the handle belongs to 5, and clearing it would leave 5 without a way to be
    // cancelled.
    const auto finish = [recording, generation] {
        if (recording && recording->recordingStartupGeneration_ == generation) {
            recording->recordingStartupTask_.reset();
        }
    };

    // The body runs inside WorkflowTask::run until its first suspension. Yielding here lets
    // start() store the handle first; without it, an early finish() could clear the handle before
    // it was assigned.
    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
    if (!recording) {
        co_return;
    }
    // Works on a copy of the handle, as the member may be replaced or cleared during the wait.
    if (const std::optional<WorkflowTask> cleanup = recordingCleanupTask_) {
        QCoro::Task<> cleaning = cleanup->completion();
        co_await std::move(cleaning);
        if (!recording) {
            co_return;
        }
    }
    // Checked after both waits and before the preview engine is touched, because a cancel or a
    // newer start may have come in meanwhile.
    if (!isStarting(generation, stop)) {
        finish();
        co_return;
    }

    // Has to precede startStreamingIfNeeded, which takes its own reference to the engine and opens
    // the session on it.
    rebuildStreamingEngineIfNeeded();
    QCoro::Task<bool> streaming = startStreamingIfNeeded(generation, stop);
    const bool stillStarting = co_await std::move(streaming);
    if (!recording) {
        co_return;
    }
    // No further isStarting check is needed: true comes either without a suspension or straight
    // after the check that follows the last one.
    if (stillStarting) {
        startCapture();
    }
    finish();
}

// The preview is optional: true without a session means the microphone may start with no live
// text.
QCoro::Task<bool> DictationRecording::startStreamingIfNeeded(qint64 generation,
                                                             std::stop_token stop) {
    const TranscriptionBackend backend = ports_.selectedBackend();
    // Cloud engines never stream, whatever the setting. Parakeet does so only once its model is
    // downloaded, while Whisper's model was already checked by the refusal checks.
    const bool streams =
        preferences_.streamingEnabled() &&
        (backend == TranscriptionBackend::whisperLocal ||
         (backend == TranscriptionBackend::parakeet && ports_.parakeetModelDownloaded()));
    if (!streams) {
        cancelStreaming();
        co_return true;
    }

    const QPointer<DictationRecording> recording(this);
    // An own reference keeps the engine alive across the suspension, even if streamingEngine_ is
    // replaced meanwhile.
    const std::shared_ptr<StreamingWhisperEngine> engine = streamingEngine_;
    const StreamingWhisperEngine::Session session = engine->beginStreamingSession();
    // Recorded before the engine starts, so that whatever cancels the take during the suspension
    // can find the session.
    activeStreamingSession_ = ActiveStreamingSession{engine, session};
    // Parakeet previews with its own model; Whisper with the engine's
    // default transcriber over the shared model.
    if (std::optional<StreamingTranscriber> transcriber = ports_.streamingTranscriber(backend)) {
        engine->setTranscriber(std::move(*transcriber));
    } else {
        // The engine outlives a take, so a Parakeet transcriber set for an earlier one would
        // otherwise stay in place for Whisper.
        engine->resetToDefaultTranscriber();
    }
    QCoro::Task<> starting = engine->startStreaming(session);
    co_await std::move(starting);
    if (!recording) {
        co_return false;
    }
    // Cleans up by this start's own engine and session, not by the members, which may already
    // belong to a newer start.
    if (!isStarting(generation, stop) || !engine->isStreaming()) {
        engine->cancelStreaming(session);
        clearActiveStreamingSession(engine.get(), session);
        co_return false;
    }
    // Installed before startCapture runs, so the preview gets the recording from its first block.
    installStreamingCallback(generation, ActiveStreamingSession{engine, session});
    co_return true;
}

void DictationRecording::installStreamingCallback(qint64 generation,
                                                  ActiveStreamingSession streaming) {
    // Not reported here: startCapture meets the same missing manager next and shows the failure.
    if (!audioCapture_) {
        return;
    }
    audioCapture_->setStreamingCallback(
        [recording = QPointer(this), generation, streaming](const std::vector<float>& samples) {
            // Called on the capture's write queue: the block is handed over
            // on the main thread, where the start's generation is checked.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [recording, generation, streaming, samples] {
                    // The call is posted to the application object, so it arrives even after this
                    // recording is gone; the pointer is tested here, on the main thread. The
                    // samples were copied because the callback's reference ends with the callback.
                    if (!recording || recording->recordingStartupGeneration_ != generation) {
                        return;
                    }
                    const RecordingState::Case phase = recording->phase();
                    // Blocks still queued when the take was paused, stopped or cancelled are
                    // dropped here.
                    if (phase != RecordingState::Case::starting &&
                        phase != RecordingState::Case::recording) {
                        return;
                    }
                    streaming.engine->appendSamples(samples, streaming.session);
                },
                Qt::QueuedConnection);
        });
}

void DictationRecording::startCapture() {
    quint64 captureGeneration = 0;
    try {
        // Thrown rather than returned, so a missing manager goes through the same clean-up as a
        // failed microphone and ends as startFailed with this text.
        if (!audioCapture_) {
            throw std::runtime_error("No audio capture is available");
        }
        captureGeneration = audioCapture_->startCapture(
            preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation));
    } catch (const std::exception& error) {
        const QString description = QString::fromUtf8(error.what());
        const auto* captureError = dynamic_cast<const AudioCaptureError*>(&error);
        const RecordingFailure failure =
            captureError != nullptr &&
                    captureError->errorCase() == AudioCaptureError::Case::soundServerUnavailable
                ? RecordingFailure::soundServerUnavailable()
                : RecordingFailure::startFailed(description);
        // The manager may be the very thing that is missing. Removing the callback also releases
        // the engine reference it holds.
        if (audioCapture_) {
            audioCapture_->setStreamingCallback({});
        }
        // Copied out first, because clearActiveStreamingSession may reset the member while its
        // fields are still in use.
        if (const std::optional<ActiveStreamingSession> streaming = activeStreamingSession_) {
            streaming->engine->cancelStreaming(streaming->session);
            clearActiveStreamingSession(streaming->engine.get(), streaming->session);
        }
        captureSessionGate_.activeGeneration.reset();
        ports_.forgetOutputTarget();
        recordingStartDate_.reset();
        // Shown after the session, gate, target and date are reset, so a listener that reacts at
        // once finds nothing left of the failed take.
        show(RecordingState::error(failure));
        diagnostics_.record(DiagnosticsEvent::recordingFailed);
        ports_.playSound(SoundEffect::error);
        qCCritical(lcDictationRecording, "Recording start failed: %s", qUtf8Printable(description));
        return;
    }
    // Gate, output target and start date are set before recording is shown, so whoever reacts to
    // the new phase finds them in place.
    captureSessionGate_.activeGeneration = captureGeneration;
    ports_.captureRecordingOutputTarget();
    recordingStartDate_ = ports_.now();
    show(RecordingState::recording());
    diagnostics_.record(DiagnosticsEvent::recordingStarted);
    // Only the file's name is logged, not its folder.
    const std::optional<fs::path>& file = audioCapture_->lastRecordingURL();
    qCInfo(lcDictationRecording, "Recording started — backend=%s url=%s",
           qUtf8Printable(toRawValue(ports_.selectedBackend())),
           file ? file->filename().c_str() : "nil");
}

// Each part catches a different end: a cancelled task, a take that left starting, and a newer
// start. The last needs the generation, since start 5 also shows starting while start 4 resumes.
bool DictationRecording::isStarting(qint64 generation, const std::stop_token& stop) const {
    return !stop.stop_requested() && phase() == RecordingState::Case::starting &&
           recordingStartupGeneration_ == generation;
}

// The phase

RecordingState::Case DictationRecording::phase() const {
    // The phase is not stored in this class: show() hands it to the owner and this reads it back,
    // so the owner must apply a state before the listener call returns.
    return ports_.recordingState().stateCase();
}

bool DictationRecording::isActiveRecording() const {
    return ports_.recordingState().isActiveRecording();
}

void DictationRecording::show(RecordingState state) const {
    listener_.recordingState(std::move(state));
}

} // namespace velmora
