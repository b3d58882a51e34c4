#pragma once

#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/LiveTranscriptionSessionGate.h"
#include "VelmoraCore/Dictation/RecordingCaptureSessionGate.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/MicrophoneLossNote.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/WorkflowTask.h"
#include "VelmoraCore/System/SoundEffect.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {

class AccessibilityContextProvider;
class DiagnosticsStore;
class MeetingLiveCaptureSession;
class ModeManager;
class PermissionsManager;
class TranscriptionHistoryManager;
class WhisperModelManager;

// One dictation's capture, from the hotkey's start to the hand-over of the
// recorded file to the dictation run. A start is refused when a meeting is
// being captured, the microphone is not allowed, the engine cannot take it
// (local-only mode, a missing model, no network, a vanished key without a
// local fall-back); otherwise the take moves to starting, waits for the
// clean-up of a cancelled take, sets up the live preview and starts the
// microphone. A stop ends the capture and runs the transcription: the file
// is checked (long enough, network still there for a cloud engine), the run
// transcribes it, an empty text is no speech, and a mode coordinator made
// for the take's session routes the rest.
// A failure is shown, counted and kept as a retryable library record with a
// copy of the audio. Pause, resume and cancel act on a running take.
//
// It owns the capture manager, the live preview engine and the sessions,
// generations and tasks of its takes; it asks the world through its ports
// and tells its owner what the take shows through its listener. Main thread
// only; capture callbacks reach it on the main thread and never keep it
// alive. Work that outlives a suspension checks its gate or generation
// before it acts again.
class DictationRecording final : public QObject {
public:
    using AudioCaptureFactory =
        std::function<std::unique_ptr<AudioCaptureManager>(AudioCaptureManager::LevelCallback)>;

    // The live preview's session of the current take.
    struct ActiveStreamingSession {
        std::shared_ptr<StreamingWhisperEngine> engine;
        StreamingWhisperEngine::Session session;
    };

    // The services the take runs on, each required.
    struct Services {
        AppPreferences preferences;
        MeetingLiveCaptureSession* meetingCaptureSession = nullptr;
        PermissionsManager* permissions = nullptr;
        DiagnosticsStore* diagnostics = nullptr;
        TranscriptionHistoryManager* history = nullptr;
        ModeManager* modes = nullptr;
        AccessibilityContextProvider* accessibilityContext = nullptr;
        WhisperModelManager* whisperModels = nullptr;
        ContinuousClock* clock = nullptr;
        AudioCaptureFactory makeAudioCapture;
    };

    // What the take asks of the world.
    struct Ports {
        // The phase the program shows now.
        std::function<RecordingState()> recordingState;
        std::function<bool()> isNetworkAvailable;
        // The wall-clock time now.
        std::function<QDateTime()> now;
        std::function<void(SoundEffect)> playSound;

        // Engine choice. The backend the next dictation uses, resolved now.
        std::function<TranscriptionBackend()> resolvedBackend;
        std::function<TranscriptionBackend()> selectedBackend;
        std::function<void(TranscriptionBackend)> selectBackend;
        // The local engine to fall back to.
        std::function<TranscriptionBackend()> preferredLocalBackend;
        // Whether a local engine can take a dictation whose cloud key
        // vanished (its model made ready).
        std::function<bool()> prepareLocalFallback;
        std::function<bool(CloudProvider)> hasAPIKey;
        // Whether Whisper can transcribe now, by the readiness every screen
        // reads (the downloaded and damaged models, running downloads).
        std::function<DictationEngineReadiness()> whisperReadiness;
        std::function<bool()> parakeetModelDownloaded;
        // The backend's own live preview transcriber; none for Whisper's
        // default one.
        std::function<std::optional<StreamingTranscriber>(TranscriptionBackend)>
            streamingTranscriber;
        // The model a library record names for the selected backend.
        std::function<std::optional<QString>()> modelName;

        // The dictation run's transcription.
        std::function<QCoro::Task<DictationRun::TranscribedRecording>(std::filesystem::path,
                                                                      std::stop_token)>
            transcribe;
        // The coordinator that routes the text of this session's dictation.
        std::function<LiveTranscriptionModeCoordinator(quint64 session)>
            makeLiveTranscriptionModeCoordinator;

        // The identifier of a kept copy of the recording; none when it could
        // not be kept.
        std::function<std::optional<QString>(const std::filesystem::path&)> retainAudioIfPossible;
        // The application the text goes to, captured when the microphone
        // starts; forgotten when the take ends without delivery.
        std::function<void()> captureRecordingOutputTarget;
        std::function<void()> forgetOutputTarget;
        // How long a failure stays shown (none: it stays), and the wait
        // that dismisses it.
        std::function<std::optional<ContinuousClock::Duration>(const RecordingFailure&)>
            errorDismissalDelay;
        std::function<QCoro::Task<>(RecordingFailure, ContinuousClock::Duration, std::stop_token)>
            autoDismissErrorStateIfNeeded;
        // Stops a running file job and makes its session stale.
        std::function<void()> cancelFileJob;
    };

    // What the take tells its owner.
    struct Listener {
        std::function<void(RecordingState)> recordingState;
        // A start refused because no engine can transcribe (no usable local
        // model, or a vanished key with no local engine ready): shown as the
        // error state, though nothing was recorded and no take failed.
        std::function<void(RecordingFailure)> engineRefusal;
        std::function<void(float level, std::vector<float> levels)> levels;
        // The meter back to silence, at its current length.
        std::function<void()> levelsSilenced;
        std::function<void(std::optional<QString>)> processingStage;
        // What the user is told about a take the microphone's loss cut short
        // (MicrophoneLossNote), once its length is known.
        std::function<void(QString)> interruptionNote;
        // A new take starts: the previous take's texts, outcome and target go.
        std::function<void()> previousTakeCleared;
        // A take was cancelled: its texts, progress and target go.
        std::function<void()> cancelledTakeCleared;
        std::function<void(bool)> cancelConfirmation;
        std::function<void(QString)> engineFallbackNotice;
        // The live preview engine was replaced.
        std::function<void()> streamingEngineReplaced;
        // Silence or the maximum duration ends the take.
        std::function<void()> autoStopRequested;
    };

    // The live preview's constants.
    static constexpr double streamingChunkInterval = 2.0;
    static constexpr qint64 streamingSampleRate = 16000;
    static constexpr qint64 streamingMaxBufferSeconds = 30;
    // The shortest recording that is transcribed, in seconds.
    static constexpr double minimumAudioDuration = 0.1;
    // A take captured this long only asks for confirmation of a cancel.
    static constexpr double cancelConfirmationSeconds = 30.0;
    static inline const QString validatingAudioStage = QStringLiteral("Validating audio…");
    static inline const QString transcribingStage = QStringLiteral("Transcribing…");
    static inline const QString liveMeetingActiveMessage =
        QStringLiteral("A live meeting capture is active. Stop it before starting dictation.");

    // Builds the live preview engine and the capture manager with its
    // callbacks.
    DictationRecording(Services services, Ports ports, Listener listener);
    ~DictationRecording() override;

    // Begins a take from idle, complete or error: re-resolves the engine,
    // looks again at the damaged Whisper models (a file replaced since may
    // load now), refuses with a failure when something it needs is missing,
    // then moves
    // to starting and leaves the capture to the start-up task, which moves
    // to recording once the microphone runs.
    void start();
    // Ends the capture of a recording or paused take and transcribes it in
    // transcriptionTask; a stop while starting cancels instead. An
    // interruption's message, when given, is the stage shown while
    // validating and transcribing; after the microphone or the sound server
    // went away, the note says which and how much was kept, and a take that
    // held no words fails as microphoneWentAway (soundServerWentAway) rather
    // than as no speech, without a sound, and stays shown until the user
    // acts.
    void stop(std::optional<CaptureInterruption> interruption);
    // Recording only.
    void pause();
    // Paused only; a capture that cannot restart shows resumeFailed.
    void resume();
    // Ends a start, recording or transcription without a result. Without
    // force, a take captured for 30 s or more only asks for confirmation,
    // also while it is being transcribed.
    void cancel(bool force);
    // The cancel of a toggle while processing: a take being transcribed,
    // however short, only asks for confirmation, so a tap never deletes
    // it; any other work (a file job) is cancelled as by cancel(false).
    void cancelAfterAsking();
    // The cancel of a quit the user agreed would discard the take: forced,
    // and the take's file is deleted now rather than once capture stopped,
    // as the program may end before that.
    void discardForQuit();
    // A capture failure reported while starting, recording or paused: logged,
    // counted, and the take stops with it. Ignored otherwise.
    void handleCaptureFailure(const CaptureInterruption& interruption);

    // True when a cloud backend has no network: the take then ends in
    // networkUnavailable with a retryable record and its file deleted.
    bool handleCloudTranscriptionPreflightNetworkLoss(const std::filesystem::path& audioURL);
    // Saves a failed library record that keeps a copy of the recording for
    // a retry; none when the copy could not be kept.
    std::optional<TranscriptionRecord>
    recordRetryableFailedTranscription(const std::filesystem::path& audioURL,
                                       const RecordingFailure& failure, double duration,
                                       const std::optional<QString>& language);
    // The failure shown for an error of a transcription.
    RecordingFailure recordingFailure(std::exception_ptr error) const;
    // Deletes a temporary recording; a failure is only logged.
    static void cleanupAudioFile(const std::filesystem::path& file);

    // Replaces the live preview engine when its mode no longer matches the
    // commit-once setting.
    void rebuildStreamingEngineIfNeeded();
    // Forgets the active streaming session only when it is this engine's and
    // this session.
    void clearActiveStreamingSession(const StreamingWhisperEngine* engine,
                                     const StreamingWhisperEngine::Session& session);

    // The take's services, sessions and work, each none while nothing of its
    // kind runs or is kept.
    AudioCaptureManager* audioCapture() const { return audioCapture_.get(); }
    const std::shared_ptr<StreamingWhisperEngine>& streamingEngine() const {
        return streamingEngine_;
    }
    std::optional<ActiveStreamingSession>& activeStreamingSession() {
        return activeStreamingSession_;
    }
    RecordingCaptureSessionGate& captureSessionGate() { return captureSessionGate_; }
    LiveTranscriptionSessionGate& liveTranscriptionSessionGate() {
        return liveTranscriptionSessionGate_;
    }
    const LiveTranscriptionSessionGate& liveTranscriptionSessionGate() const {
        return liveTranscriptionSessionGate_;
    }
    qint64& recordingStartupGeneration() { return recordingStartupGeneration_; }
    // When the microphone started; none outside a running take.
    std::optional<QDateTime>& recordingStartDate() { return recordingStartDate_; }
    const std::optional<QDateTime>& recordingStartDate() const { return recordingStartDate_; }
    // How long the take has been captured, paused time included: counting
    // while it records, as it was at the stop while it is transcribed; none
    // outside a take.
    std::optional<double> takeSeconds() const;
    std::optional<WorkflowTask>& recordingStartupTask() { return recordingStartupTask_; }
    // The deletion of the last cancelled recording; a start waits for it.
    std::optional<WorkflowTask>& recordingCleanupTask() { return recordingCleanupTask_; }
    std::optional<WorkflowTask>& transcriptionTask() { return transcriptionTask_; }

private:
    // Raises the question whether to discard the take, and logs it.
    void askBeforeDiscarding();

    // Start-up.
    bool refuseStartIfNeeded();
    QCoro::Task<> requestMicrophoneThenStart();
    QCoro::Task<> runRecordingStartup(qint64 generation, std::stop_token stop);
    // Sets up the live preview of this start; false when the start was
    // superseded meanwhile.
    QCoro::Task<bool> startStreamingIfNeeded(qint64 generation, std::stop_token stop);
    void installStreamingCallback(qint64 generation, ActiveStreamingSession streaming);
    void startCapture();
    bool isStarting(qint64 generation, const std::stop_token& stop) const;

    // Stop and transcription.
    QCoro::Task<>
    runTranscriptionPipeline(std::shared_ptr<QCoro::Task<std::vector<float>>> streaming,
                             std::shared_ptr<QCoro::Task<>> captureStopped, quint64 generation,
                             std::optional<std::filesystem::path> audioURL,
                             std::optional<CaptureInterruption> interruption, std::stop_token stop);
    QCoro::Task<> failTranscription(std::exception_ptr error, quint64 generation,
                                    std::optional<std::filesystem::path> audioURL,
                                    std::stop_token stop);
    // Ends a take that brought no text: kept in the library for a retry
    // with its length, the failure shown silently until the user acts.
    void showWordless(const std::filesystem::path& audioURL, const RecordingFailure& failure,
                      double duration, const std::optional<QString>& language);
    // Ends a take the microphone's or the sound server's loss cut before it
    // held anything to transcribe: said so, shown until the user acts,
    // nothing filed.
    void showNothingKept(const std::filesystem::path& audioURL, MicrophoneLossNote::Lost lost);

    // Capture callbacks, on the main thread.
    void createAudioCapture(AudioCaptureFactory makeAudioCapture);
    void handleLevelUpdate(float level, const std::vector<float>& levels, quint64 generation);
    void handleSilence(quint64 generation);
    void handleCaptureError(const CaptureInterruption& interruption, quint64 generation);

    // The live preview.
    std::shared_ptr<StreamingWhisperEngine> makeStreamingEngine(StreamingWhisperEngine::Mode mode);
    // Detaches the preview from the capture and cancels its session.
    void cancelStreaming();

    RecordingState::Case phase() const;
    bool isActiveRecording() const;
    void show(RecordingState state) const;

    const AppPreferences preferences_;
    MeetingLiveCaptureSession& meetingCaptureSession_;
    PermissionsManager& permissions_;
    DiagnosticsStore& diagnostics_;
    TranscriptionHistoryManager& history_;
    ModeManager& modes_;
    AccessibilityContextProvider& accessibilityContext_;
    WhisperModelManager& whisperModels_;
    ContinuousClock& clock_;
    const Ports ports_;
    const Listener listener_;

    std::shared_ptr<StreamingWhisperEngine> streamingEngine_;
    std::optional<ActiveStreamingSession> activeStreamingSession_;
    std::unique_ptr<AudioCaptureManager> audioCapture_;

    RecordingCaptureSessionGate captureSessionGate_;
    LiveTranscriptionSessionGate liveTranscriptionSessionGate_;
    qint64 recordingStartupGeneration_ = 0;
    std::optional<QDateTime> recordingStartDate_;
    // The length of the take being transcribed, for the cancel's question.
    struct StoppedTake {
        quint64 session = 0;
        double seconds = 0;
    };
    std::optional<StoppedTake> stoppedTake_;

    std::optional<WorkflowTask> recordingStartupTask_;
    std::optional<WorkflowTask> recordingCleanupTask_;
    std::optional<WorkflowTask> transcriptionTask_;
};

} // namespace velmora
