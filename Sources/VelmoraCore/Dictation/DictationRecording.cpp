#include "DictationRecording.h"

#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Dictation/EngineFallbackNotice.h"
#include "VelmoraCore/Dictation/LocalModelRecordingPreflight.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingTranscriber.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/Time/EventLoopYield.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The dictation's log has always been the application state's.
Q_LOGGING_CATEGORY(lcDictationRecording, "com.dantrel.AppState")

// Runs work on the main thread unless the recording is gone by then.
void onMainThread(QPointer<DictationRecording> recording,
                  std::function<void(DictationRecording&)> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [recording = std::move(recording), work = std::move(work)] {
            if (recording) {
                work(*recording);
            }
        },
        Qt::QueuedConnection);
}

bool isSilent(float level, const std::vector<float>& levels) {
    return level == 0.0F &&
           std::all_of(levels.begin(), levels.end(), [](float entry) { return entry == 0.0F; });
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString cloudProviderLogName(TranscriptionBackend backend) {
    const std::optional<CloudProvider> provider = cloudProvider(backend);
    return provider ? toRawValue(*provider) : QStringLiteral("nil");
}

// Waits until capture has stopped and closed its file, then deletes it.
QCoro::Task<> deleteAfterStop(std::shared_ptr<QCoro::Task<>> stopped, std::optional<fs::path> file,
                              QPointer<DictationRecording> recording) {
    if (stopped) {
        co_await std::move(*stopped);
    }
    if (file && recording) {
        DictationRecording::cleanupAudioFile(*file);
    }
}

} // namespace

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
    streamingEngine_ = makeStreamingEngine(StreamingWhisperEngine::Mode::wholeBuffer);
    createAudioCapture(std::move(services.makeAudioCapture));
}

DictationRecording::~DictationRecording() = default;

// Start

void DictationRecording::start() {
    ports_.selectBackend(ports_.resolvedBackend());
    if (!ports_.recordingState().isSettled()) {
        return;
    }
    if (refuseStartIfNeeded()) {
        return;
    }

    listener_.previousTakeCleared();
    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
    }
    const qint64 generation = ++recordingStartupGeneration_;
    show(RecordingState::starting());
    recordingStartDate_.reset();
    ports_.playSound(SoundEffect::recordStart);

    // The body starts at once, while this recording certainly exists; the
    // start-up checks for it after every suspension.
    recordingStartupTask_ = WorkflowTask::run([this, generation](std::stop_token stop) {
        return runRecordingStartup(generation, std::move(stop));
    });
}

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
        if (permissions_.microphoneStatus() == PermissionStatus::granted) {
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
    if (preferences_.localOnlyMode() && isCloud(backend)) {
        show(RecordingState::error(RecordingFailure::localOnlyModeEnabled()));
        return true;
    }
    if (const std::optional<RecordingFailure> missingModel = LocalModelRecordingPreflight::failure(
            backend, ports_.whisperModelReady(), ports_.parakeetModelDownloaded())) {
        show(RecordingState::error(*missingModel));
        return true;
    }
    if (isCloud(backend) && !ports_.isNetworkAvailable()) {
        show(RecordingState::error(RecordingFailure::networkUnavailable()));
        return true;
    }
    const std::optional<CloudProvider> provider = cloudProvider(backend);
    if (provider && !ports_.hasAPIKey(*provider)) {
        if (!ports_.prepareLocalFallback()) {
            show(RecordingState::error(RecordingFailure::missingAPIKey(toRawValue(*provider))));
            return true;
        }
        qCCritical(lcDictationRecording, "Missing API key for %s; switching to Local backend",
                   qUtf8Printable(toRawValue(*provider)));
        ports_.selectBackend(ports_.preferredLocalBackend());
        listener_.engineFallbackNotice(
            EngineFallbackNotice::localFallbackMessage(*provider, ports_.selectedBackend()));
    }
    return false;
}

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
    show(RecordingState::error(RecordingFailure::microphonePermissionRequired()));
    permissions->openMicrophoneSettings();
}

QCoro::Task<> DictationRecording::runRecordingStartup(qint64 generation, std::stop_token stop) {
    const QPointer<DictationRecording> recording(this);
    const auto finish = [recording, generation] {
        if (recording && recording->recordingStartupGeneration_ == generation) {
            recording->recordingStartupTask_.reset();
        }
    };

    QCoro::Task<> yielding = yieldToEventLoop();
    co_await std::move(yielding);
    if (!recording) {
        co_return;
    }
    if (const std::optional<WorkflowTask> cleanup = recordingCleanupTask_) {
        QCoro::Task<> cleaning = cleanup->completion();
        co_await std::move(cleaning);
        if (!recording) {
            co_return;
        }
    }
    if (!isStarting(generation, stop)) {
        finish();
        co_return;
    }

    rebuildStreamingEngineIfNeeded();
    QCoro::Task<bool> streaming = startStreamingIfNeeded(generation, stop);
    const bool stillStarting = co_await std::move(streaming);
    if (!recording) {
        co_return;
    }
    if (stillStarting) {
        startCapture();
    }
    finish();
}

QCoro::Task<bool> DictationRecording::startStreamingIfNeeded(qint64 generation,
                                                             std::stop_token stop) {
    const TranscriptionBackend backend = ports_.selectedBackend();
    const bool streams =
        preferences_.streamingEnabled() &&
        (backend == TranscriptionBackend::whisperLocal ||
         (backend == TranscriptionBackend::parakeet && ports_.parakeetModelDownloaded()));
    if (!streams) {
        cancelStreaming();
        co_return true;
    }

    const QPointer<DictationRecording> recording(this);
    const std::shared_ptr<StreamingWhisperEngine> engine = streamingEngine_;
    const StreamingWhisperEngine::Session session = engine->beginStreamingSession();
    activeStreamingSession_ = ActiveStreamingSession{engine, session};
    // Parakeet previews with its own model; Whisper with the engine's
    // default transcriber over the shared model.
    if (std::optional<StreamingTranscriber> transcriber = ports_.streamingTranscriber(backend)) {
        engine->setTranscriber(std::move(*transcriber));
    } else {
        engine->resetToDefaultTranscriber();
    }
    QCoro::Task<> starting = engine->startStreaming(session);
    co_await std::move(starting);
    if (!recording) {
        co_return false;
    }
    if (!isStarting(generation, stop) || !engine->isStreaming()) {
        engine->cancelStreaming(session);
        clearActiveStreamingSession(engine.get(), session);
        co_return false;
    }
    installStreamingCallback(generation, ActiveStreamingSession{engine, session});
    co_return true;
}

void DictationRecording::installStreamingCallback(qint64 generation,
                                                  ActiveStreamingSession streaming) {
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
                    if (!recording || recording->recordingStartupGeneration_ != generation) {
                        return;
                    }
                    const RecordingState::Case phase = recording->phase();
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
        ports_.forgetOutputTarget();
        recordingStartDate_.reset();
        show(RecordingState::error(RecordingFailure::startFailed(description)));
        diagnostics_.record(DiagnosticsEvent::recordingFailed);
        ports_.playSound(SoundEffect::error);
        qCCritical(lcDictationRecording, "Recording start failed: %s", qUtf8Printable(description));
        return;
    }
    captureSessionGate_.activeGeneration = captureGeneration;
    ports_.captureOutputTarget();
    recordingStartDate_ = ports_.now();
    show(RecordingState::recording());
    diagnostics_.record(DiagnosticsEvent::recordingStarted);
    const std::optional<fs::path>& file = audioCapture_->lastRecordingURL();
    qCInfo(lcDictationRecording, "Recording started — backend=%s url=%s",
           qUtf8Printable(toRawValue(ports_.selectedBackend())),
           file ? file->filename().c_str() : "nil");
}

bool DictationRecording::isStarting(qint64 generation, const std::stop_token& stop) const {
    return !stop.stop_requested() && phase() == RecordingState::Case::starting &&
           recordingStartupGeneration_ == generation;
}

// Stop

void DictationRecording::stop(std::optional<QString> interruptionMessage) {
    if (phase() == RecordingState::Case::starting) {
        cancel(true);
        return;
    }
    if (!isActiveRecording()) {
        return;
    }
    captureSessionGate_.activeGeneration.reset();
    listener_.levelsSilenced();
    recordingStartDate_.reset();
    show(RecordingState::processing());
    listener_.processingStage(interruptionMessage.value_or(validatingAudioStage));

    if (audioCapture_) {
        audioCapture_->setStreamingCallback({});
    }
    // The preview's samples are never used: the text always comes from the
    // recorded file.
    std::shared_ptr<QCoro::Task<std::vector<float>>> streamingStopped;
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
        captureStopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }
    if (transcriptionTask_) {
        transcriptionTask_->cancel();
    }
    const quint64 generation = liveTranscriptionSessionGate_.beginSession();
    const std::optional<fs::path> audioURL =
        audioCapture_ ? audioCapture_->lastRecordingURL() : std::nullopt;

    // The body starts at once, while this recording certainly exists; the
    // pipeline checks for it after every suspension.
    transcriptionTask_ = WorkflowTask::run([this, streamingStopped, captureStopped, generation,
                                            audioURL, interruptionMessage](std::stop_token stop) {
        return runTranscriptionPipeline(streamingStopped, captureStopped, generation, audioURL,
                                        interruptionMessage, std::move(stop));
    });
}

QCoro::Task<> DictationRecording::runTranscriptionPipeline(
    std::shared_ptr<QCoro::Task<std::vector<float>>> streaming,
    std::shared_ptr<QCoro::Task<>> captureStopped, quint64 generation,
    std::optional<fs::path> audioURL, std::optional<QString> interruptionMessage,
    std::stop_token stop) {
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
    if (streaming) {
        const std::vector<float> unused = co_await std::move(*streaming);
    }
    if (captureStopped) {
        co_await std::move(*captureStopped);
    }
    if (!recording) {
        co_return;
    }
    if (!liveTranscriptionSessionGate_.isCurrent(generation) ||
        phase() != RecordingState::Case::processing) {
        qCInfo(lcDictationRecording)
            << "Recording session changed before transcription started, aborting";
        if (audioURL) {
            cleanupAudioFile(*audioURL);
        }
        co_return;
    }
    if (!audioURL) {
        listener_.processingStage(std::nullopt);
        show(RecordingState::error(RecordingFailure::noAudioRecorded()));
        qCCritical(lcDictationRecording) << "No audio URL after recording";
        ports_.forgetOutputTarget();
        co_return;
    }

    std::exception_ptr failure;
    try {
        const TranscriptionAudioMetadata metadata =
            TranscriptionAudioValidator::validateForTranscription(*audioURL, minimumAudioDuration);
        qCDebug(lcDictationRecording, "Audio file: %s size=%lld bytes frames=%lld duration=%fs",
                audioURL->filename().c_str(), static_cast<long long>(metadata.fileSizeBytes),
                static_cast<long long>(metadata.frameCount), metadata.durationSeconds);
        if (handleCloudTranscriptionPreflightNetworkLoss(*audioURL)) {
            co_return;
        }
        listener_.processingStage(interruptionMessage.value_or(transcribingStage));

        QCoro::Task<DictationRun::TranscribedRecording> transcribing =
            ports_.transcribe(*audioURL, stop);
        DictationRun::TranscribedRecording transcribed = co_await std::move(transcribing);
        if (!recording) {
            co_return;
        }
        if (stop.stop_requested()) {
            throw CancellationError();
        }

        if (transcribed.result.text.isEmpty()) {
            const RecordingFailure noSpeech = RecordingFailure::noSpeechDetected();
            recordRetryableFailedTranscription(*audioURL, noSpeech, metadata.durationSeconds,
                                               transcribed.result.language);
            listener_.processingStage(std::nullopt);
            show(RecordingState::error(noSpeech));
            cleanupAudioFile(*audioURL);
            ports_.forgetOutputTarget();
            // Like every other no-speech failure, this one goes away after
            // its short delay instead of staying up for good.
            QCoro::Task<> dismissal =
                ports_.dismissErrorAfter(noSpeech, *ports_.errorDismissalDelay(noSpeech), stop);
            co_await std::move(dismissal);
            co_return;
        }

        const AccessibilityContextCapture context = accessibilityContext_.captureContext();
        const std::optional<QString> frontmostIdentifier =
            context.frontmostApp ? context.frontmostApp->bundleIdentifier : std::nullopt;
        TranscriptionResult result = transcribed.result;
        result.duration = metadata.durationSeconds;
        DictationRun::RouteRequest request{
            .session = generation,
            .text = transcribed.processedText,
            .result = std::move(result),
            .voiceCommandResult = transcribed.voice,
            .mode = modes_.modeForCurrentApp(frontmostIdentifier),
            .audioURL = *audioURL,
        };
        QCoro::Task<> routing = ports_.route(std::move(request), stop);
        co_await std::move(routing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!recording) {
        co_return;
    }
    QCoro::Task<> failing = failTranscription(failure, generation, audioURL, stop);
    co_await std::move(failing);
}

QCoro::Task<> DictationRecording::failTranscription(std::exception_ptr error, quint64 generation,
                                                    std::optional<fs::path> audioURL,
                                                    std::stop_token stop) {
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
        recordRetryableFailedTranscription(*audioURL, failure, 0.0, std::nullopt);
        cleanupAudioFile(*audioURL);
    }
    ports_.forgetOutputTarget();
    if (const std::optional<ContinuousClock::Duration> delay =
            ports_.errorDismissalDelay(failure)) {
        QCoro::Task<> dismissal = ports_.dismissErrorAfter(failure, *delay, stop);
        co_await std::move(dismissal);
    }
}

bool DictationRecording::handleCloudTranscriptionPreflightNetworkLoss(const fs::path& audioURL) {
    if (!isCloud(ports_.selectedBackend()) || ports_.isNetworkAvailable()) {
        return false;
    }
    const RecordingFailure failure = RecordingFailure::networkUnavailable();
    recordRetryableFailedTranscription(audioURL, failure, 0.0, std::nullopt);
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
    const std::optional<QString> audioFileIdentifier = ports_.retainAudio(audioURL);
    if (!audioFileIdentifier) {
        return std::nullopt;
    }
    return history_.addFailedRecord(FailedRecordMessage::make(failure), language, duration,
                                    displayName(ports_.selectedBackend()), ports_.modelName(),
                                    audioFileIdentifier, modes_.activeMode().name);
}

// Pause, resume, cancel

void DictationRecording::pause() {
    if (phase() != RecordingState::Case::recording) {
        return;
    }
    if (audioCapture_) {
        audioCapture_->pauseCapture();
    }
    show(RecordingState::paused());
    ports_.playSound(SoundEffect::recordPause);
    qCInfo(lcDictationRecording) << "Recording paused";
}

void DictationRecording::resume() {
    if (phase() != RecordingState::Case::paused) {
        return;
    }
    if (audioCapture_) {
        try {
            audioCapture_->resumeCapture();
        } catch (const std::exception& error) {
            show(RecordingState::error(
                RecordingFailure::resumeFailed(QString::fromUtf8(error.what()))));
            return;
        }
    }
    show(RecordingState::recording());
    ports_.playSound(SoundEffect::recordResume);
    qCInfo(lcDictationRecording) << "Recording resumed";
}

void DictationRecording::cancel(bool force) {
    switch (phase()) {
    case RecordingState::Case::starting:
    case RecordingState::Case::recording:
    case RecordingState::Case::paused:
    case RecordingState::Case::processing:
        break;
    case RecordingState::Case::idle:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        return;
    }
    if (!force && recordingStartDate_ &&
        recordingStartDate_->msecsTo(ports_.now()) >= qint64(cancelConfirmationSeconds * 1000)) {
        listener_.cancelConfirmation(true);
        return;
    }

    listener_.cancelConfirmation(false);
    captureSessionGate_.activeGeneration.reset();
    listener_.levelsSilenced();

    if (recordingStartupTask_) {
        recordingStartupTask_->cancel();
        recordingStartupTask_.reset();
    }
    ++recordingStartupGeneration_;
    liveTranscriptionSessionGate_.invalidate();
    ports_.cancelFileJob();
    if (transcriptionTask_) {
        transcriptionTask_->cancel();
        transcriptionTask_.reset();
    }

    cancelStreaming();
    std::optional<fs::path> file;
    std::shared_ptr<QCoro::Task<>> stopped;
    if (audioCapture_) {
        file = audioCapture_->lastRecordingURL();
        stopped = std::make_shared<QCoro::Task<>>(audioCapture_->stopCapture());
    }

    show(RecordingState::idle());
    recordingStartDate_.reset();
    ports_.forgetOutputTarget();
    listener_.cancelledTakeCleared();

    recordingCleanupTask_ =
        WorkflowTask::run([stopped, file, recording = QPointer(this)](std::stop_token) {
            return deleteAfterStop(stopped, file, recording);
        });
    ports_.playSound(SoundEffect::cancel);
    qCInfo(lcDictationRecording) << "Recording cancelled";
}

void DictationRecording::cleanupAudioFile(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        qCCritical(lcDictationRecording).noquote()
            << "Failed to cleanup audio file:" << QString::fromStdString(error.message());
    }
}

// Capture callbacks

void DictationRecording::createAudioCapture(AudioCaptureFactory makeAudioCapture) {
    AudioCaptureManager::LevelCallback onLevel =
        [recording = QPointer(this)](float level, const std::vector<float>& levels,
                                     quint64 generation) {
            onMainThread(recording, [level, levels, generation](DictationRecording& current) {
                current.handleLevelUpdate(level, levels, generation);
            });
        };
    if (!makeAudioCapture) {
        throwMissingService("DictationRecording", "makeAudioCapture");
    }
    audioCapture_ = makeAudioCapture(std::move(onLevel));
    if (!audioCapture_) {
        return;
    }
    audioCapture_->setSilenceCallback([recording = QPointer(this)](quint64 generation) {
        onMainThread(recording, [generation](DictationRecording& current) {
            current.handleSilence(generation);
        });
    });
    audioCapture_->setCaptureErrorCallback(
        [recording = QPointer(this)](const QString& message, quint64 generation) {
            onMainThread(recording, [message, generation](DictationRecording& current) {
                current.handleCaptureError(message, generation);
            });
        });
}

void DictationRecording::handleLevelUpdate(float level, const std::vector<float>& levels,
                                           quint64 generation) {
    if (!audioCapture_ || !audioCapture_->isCurrentCaptureGeneration(generation)) {
        return;
    }
    if (phase() != RecordingState::Case::recording && !isSilent(level, levels)) {
        return;
    }
    listener_.levels(level, levels);
}

void DictationRecording::handleSilence(quint64 generation) {
    if (!captureSessionGate_.accepts(generation) || !isActiveRecording()) {
        return;
    }
    qCInfo(lcDictationRecording) << "Auto-stop triggered (silence or max duration)";
    listener_.autoStopRequested();
}

void DictationRecording::handleCaptureError(const QString& message, quint64 generation) {
    if (captureSessionGate_.accepts(generation)) {
        handleCaptureFailure(message);
    }
}

void DictationRecording::handleCaptureFailure(const QString& message) {
    if (!isActiveRecording()) {
        return;
    }
    qCCritical(lcDictationRecording).noquote() << "Capture failed during recording:" << message;
    diagnostics_.record(DiagnosticsEvent::recordingFailed);
    // What was captured up to the failure is still transcribed; while
    // starting, the stop is a forced cancel.
    stop(message);
}

// Live preview

std::shared_ptr<StreamingWhisperEngine>
DictationRecording::makeStreamingEngine(StreamingWhisperEngine::Mode mode) {
    StreamingWhisperEngine::Environment environment{
        .clock = &clock_,
        .defaultTranscriber = DefaultStreamingTranscriber::make(whisperModels_, clock_),
    };
    return std::make_shared<StreamingWhisperEngine>(
        streamingChunkInterval, streamingSampleRate, streamingMaxBufferSeconds, mode,
        StreamingWhisperEngine::Transcriber{}, std::move(environment));
}

void DictationRecording::rebuildStreamingEngineIfNeeded() {
    const StreamingWhisperEngine::Mode wanted = preferences_.commitOnceStreamingEnabled()
                                                    ? StreamingWhisperEngine::Mode::commitOnce
                                                    : StreamingWhisperEngine::Mode::wholeBuffer;
    if (streamingEngine_ && streamingEngine_->mode() == wanted) {
        return;
    }
    streamingEngine_ = makeStreamingEngine(wanted);
    listener_.streamingEngineReplaced();
    qCInfo(lcDictationRecording).noquote()
        << "Rebuilt streaming engine in" << toRawValue(wanted) << "mode";
}

void DictationRecording::clearActiveStreamingSession(
    const StreamingWhisperEngine* engine, const StreamingWhisperEngine::Session& session) {
    if (activeStreamingSession_ && activeStreamingSession_->engine.get() == engine &&
        activeStreamingSession_->session == session) {
        activeStreamingSession_.reset();
    }
}

void DictationRecording::cancelStreaming() {
    if (audioCapture_) {
        audioCapture_->setStreamingCallback({});
    }
    if (std::optional<ActiveStreamingSession> previous =
            std::exchange(activeStreamingSession_, {})) {
        previous->engine->cancelStreaming(previous->session);
    }
}

// The phase

RecordingState::Case DictationRecording::phase() const {
    return ports_.recordingState().stateCase();
}

bool DictationRecording::isActiveRecording() const {
    return ports_.recordingState().isActiveRecording();
}

void DictationRecording::show(RecordingState state) const {
    listener_.recordingState(std::move(state));
}

} // namespace velmora
