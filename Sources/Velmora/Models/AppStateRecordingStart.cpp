// How AppState starts a dictation: the checks that may refuse it, the
// fall-back from a cloud provider whose key vanished, and the start-up task
// that waits for a cancelled recording's clean-up, sets up the live preview
// and starts the microphone.

#include "AppState.h"
#include "AppStateLog.h"
#include "EngineFallbackNotice.h"
#include "LocalModelRecordingPreflight.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/Time/EventLoopYield.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace velmora {
namespace {

QString cloudProviderLogName(TranscriptionBackend backend) {
    const std::optional<CloudProvider> provider = cloudProvider(backend);
    return provider ? toRawValue(*provider) : QStringLiteral("nil");
}

QCoro::Task<> requestMicrophoneThenStart(QPointer<AppState> state,
                                         PermissionsManager* permissions) {
    QCoro::Task<bool> asking = permissions->requestMicrophone();
    const bool granted = co_await std::move(asking);
    if (!state) {
        co_return;
    }
    if (granted) {
        state->startRecording();
        co_return;
    }
    state->setRecordingState(
        RecordingState::error(RecordingFailure::microphonePermissionRequired()));
    permissions->openMicrophoneSettings();
}

} // namespace

const QString AppState::liveMeetingActiveMessage =
    QStringLiteral("A live meeting capture is active. Stop it before starting dictation.");

void AppState::startRecording() {
    setSelectedBackend(resolvedBackendForCurrentConfiguration());
    if (!recordingState_.isSettled()) {
        return;
    }
    if (refuseStartIfNeeded()) {
        return;
    }

    setRawTranscription(QString());
    setIsEnhancing(false);
    setProcessingStage(std::nullopt);
    setLastEnhancementOutcome(std::nullopt);
    outputTargetMemory_.lastTranscription().reset();
    setCompletionTitle(defaultCompletionTitle);
    setCompletionDetail(std::nullopt);

    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
    }
    const qint64 generation = ++recordingStartupGeneration_;
    setRecordingState(RecordingState::starting());
    recordingStartDate_.reset();
    playSound(SoundEffect::recordStart);

    // The body starts at once, while this state certainly exists; the
    // start-up checks for it after every suspension.
    recordingStartupTask_ = WorkflowTask::run([this, generation](std::stop_token stop) {
        return runRecordingStartup(generation, std::move(stop));
    });
}

bool AppState::refuseStartIfNeeded() {
    if (meetingCaptureSession_.phase() != MeetingLiveCapturePhase::idle) {
        setRecordingState(RecordingState::error(
            RecordingFailure::generic(liveMeetingActiveMessage, std::nullopt)));
        return true;
    }
    qCInfo(lcAppState, "startRecording: selectedBackend=%s cloudProvider=%s",
           qUtf8Printable(toRawValue(selectedBackend())),
           qUtf8Printable(cloudProviderLogName(selectedBackend())));

    if (permissionsManager_.checkRecordingReady()) {
        if (permissionsManager_.microphoneStatus() == PermissionStatus::granted) {
            setRecordingState(
                RecordingState::error(RecordingFailure::microphonePermissionRequired()));
        } else {
            const QCoro::Task<> detached =
                requestMicrophoneThenStart(QPointer(this), &permissionsManager_);
        }
        return true;
    }
    if (!permissionsManager_.checkPasteReady()) {
        qCInfo(lcAppState)
            << "Paste access not granted — text insertion will use the clipboard fallback";
    }
    if (preferences_.localOnlyMode() && isCloud(selectedBackend())) {
        setRecordingState(RecordingState::error(RecordingFailure::localOnlyModeEnabled()));
        return true;
    }
    if (const std::optional<RecordingFailure> missingModel = LocalModelRecordingPreflight::failure(
            selectedBackend(), engineFactory().whisperModelReady(),
            engineFactory().parakeetModelDownloaded())) {
        setRecordingState(RecordingState::error(*missingModel));
        return true;
    }
    if (isCloud(selectedBackend()) && !isNetworkAvailable_) {
        setRecordingState(RecordingState::error(RecordingFailure::networkUnavailable()));
        return true;
    }
    const std::optional<CloudProvider> provider = cloudProvider(selectedBackend());
    if (provider && !apiKeyManager_.hasAPIKey(*provider)) {
        if (!engineChoice_.prepareLocalFallbackModelIfNeeded()) {
            setRecordingState(
                RecordingState::error(RecordingFailure::missingAPIKey(toRawValue(*provider))));
            return true;
        }
        qCCritical(lcAppState, "Missing API key for %s; switching to Local backend",
                   qUtf8Printable(toRawValue(*provider)));
        setSelectedBackend(engineChoice_.preferredLocalBackend());
        setEngineFallbackNotice(
            EngineFallbackNotice::localFallbackMessage(*provider, selectedBackend()));
    }
    return false;
}

QCoro::Task<> AppState::runRecordingStartup(qint64 generation, std::stop_token stop) {
    const QPointer<AppState> state(this);
    const auto finish = [state, generation] {
        if (state && state->recordingStartupGeneration_ == generation) {
            state->recordingStartupTask_.reset();
        }
    };

    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
    if (!state) {
        co_return;
    }
    if (const std::optional<WorkflowTask> cleanup = recordingCleanupTask_) {
        QCoro::Task<> cleaning = cleanup->completion();
        co_await std::move(cleaning);
        if (!state) {
            co_return;
        }
    }
    if (stop.stop_requested() || recordingState_.stateCase() != RecordingState::Case::starting ||
        recordingStartupGeneration_ != generation) {
        finish();
        co_return;
    }

    rebuildStreamingEngineIfNeeded();
    QCoro::Task<bool> streaming = startStreamingIfNeeded(generation, stop);
    const bool stillStarting = co_await std::move(streaming);
    if (!state) {
        co_return;
    }
    if (stillStarting) {
        startCapture();
    }
    finish();
}

QCoro::Task<bool> AppState::startStreamingIfNeeded(qint64 generation, std::stop_token stop) {
    const bool streams = preferences_.streamingEnabled() &&
                         (selectedBackend() == TranscriptionBackend::whisperLocal ||
                          (selectedBackend() == TranscriptionBackend::parakeet &&
                           engineFactory().parakeetModelDownloaded()));
    if (!streams) {
        if (audioCapture_) {
            audioCapture_->setStreamingCallback({});
        }
        if (std::optional<ActiveStreamingSession> previous =
                std::exchange(activeStreamingSession_, {})) {
            previous->engine->cancelStreaming(previous->session);
        }
        co_return true;
    }

    const QPointer<AppState> state(this);
    const std::shared_ptr<StreamingWhisperEngine> engine = streamingEngine_;
    const StreamingWhisperEngine::Session session = engine->beginStreamingSession();
    activeStreamingSession_ = ActiveStreamingSession{engine, session};
    // Parakeet previews with its own model; Whisper with the engine's
    // default transcriber over the shared model.
    if (std::optional<StreamingTranscriber> transcriber =
            engineFactory().streamingTranscriber(selectedBackend())) {
        engine->setTranscriber(std::move(*transcriber));
    } else {
        engine->resetToDefaultTranscriber();
    }
    QCoro::Task<> starting = engine->startStreaming(session);
    co_await std::move(starting);
    if (!state) {
        co_return false;
    }
    if (stop.stop_requested() || recordingState_.stateCase() != RecordingState::Case::starting ||
        recordingStartupGeneration_ != generation || !engine->isStreaming()) {
        engine->cancelStreaming(session);
        clearActiveStreamingSession(engine.get(), session);
        co_return false;
    }
    installStreamingCallback(generation, ActiveStreamingSession{engine, session});
    co_return true;
}

void AppState::installStreamingCallback(qint64 generation, ActiveStreamingSession streaming) {
    if (!audioCapture_) {
        return;
    }
    audioCapture_->setStreamingCallback(
        [state = QPointer(this), generation, streaming](const std::vector<float>& samples) {
            // Called on the capture's write queue: the block is handed over
            // on the main thread, where the start's generation is checked.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state, generation, streaming, samples] {
                    if (!state || state->recordingStartupGeneration_ != generation) {
                        return;
                    }
                    const RecordingState::Case phase = state->recordingState_.stateCase();
                    if (phase != RecordingState::Case::starting &&
                        phase != RecordingState::Case::recording) {
                        return;
                    }
                    streaming.engine->appendSamples(samples, streaming.session);
                },
                Qt::QueuedConnection);
        });
}

void AppState::startCapture() {
    quint64 captureGeneration = 0;
    try {
        if (!audioCapture_) {
            throw std::runtime_error("No audio capture is available");
        }
        captureGeneration = audioCapture_->startCapture(
            preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation));
    } catch (const std::exception& error) {
        const QString description = QString::fromUtf8(error.what());
        if (audioCapture_) {
            audioCapture_->setStreamingCallback({});
        }
        if (const std::optional<ActiveStreamingSession> streaming = activeStreamingSession_) {
            streaming->engine->cancelStreaming(streaming->session);
            clearActiveStreamingSession(streaming->engine.get(), streaming->session);
        }
        captureSessionGate_.activeGeneration.reset();
        outputTargetMemory_.recording().reset();
        recordingStartDate_.reset();
        setRecordingState(RecordingState::error(RecordingFailure::startFailed(description)));
        diagnosticsStore_.record(DiagnosticsEvent::recordingFailed);
        playSound(SoundEffect::error);
        qCCritical(lcAppState, "Recording start failed: %s", qUtf8Printable(description));
        return;
    }
    captureSessionGate_.activeGeneration = captureGeneration;
    outputTargetMemory_.recording() = outputTargetMemory_.captureRecordingTarget();
    recordingStartDate_ = now();
    setRecordingState(RecordingState::recording());
    diagnosticsStore_.record(DiagnosticsEvent::recordingStarted);
    const std::optional<std::filesystem::path>& recording = audioCapture_->lastRecordingURL();
    qCInfo(lcAppState, "Recording started — backend=%s url=%s",
           qUtf8Printable(toRawValue(selectedBackend())),
           recording ? recording->filename().c_str() : "nil");
}

} // namespace velmora
