#pragma once

#include "AppStateEnvironment.h"
#include "EnhancementOutcome.h"
#include "LiveTranscriptionSessionGate.h"
#include "RecordingCaptureSessionGate.h"
#include "RecordingState.h"
#include "TranscriptImportProgress.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendResolutionInputs.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Enhancement/Modes/AppContextProfile.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/FileTranscription/Retranscription/HistoryRetranscriptionRun.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionJobs.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionRun.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSource.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Onboarding/OnboardingCompletionSource.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/WorkflowTask.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"
#include "VelmoraCore/Text/Insertion/TextInsertionOutcome.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace velmora {

class AccessibilityContextProvider;
class AudioCaptureManager;
class MeetingLiveCaptureSession;
class NetworkPathMonitor;
class NotificationManager;
class PermissionsManager;
class RunningNotesStore;
class TextInsertionService;
class RetainedRecordingStore;
class TranscriptionEngine;
class TranscriptionHistoryManager;

// The one state of the dictation workflow that every window, the menu bar,
// the recording pill and onboarding observe: the phase of the current
// dictation or file job, its levels, texts and feedback, the network flag and
// the engine the next dictation uses. It builds and holds the services a
// dictation runs on (microphone capture, the live preview engine, the network
// watch) and turns the user's engine choice into a backend and an engine.
//
// Main thread only. Every published value is a property with a change signal,
// emitted on every assignment; capture and network callbacks reach it on the
// main thread and never keep it alive. Work that outlives a suspension checks
// the gate or generation of its session before it touches the state again.
class AppState final : public QObject, public RecordingActions {
    Q_OBJECT
    Q_PROPERTY(velmora::RecordingState recordingState READ recordingState WRITE setRecordingState
                   NOTIFY recordingStateChanged)
    Q_PROPERTY(float audioLevel READ audioLevel WRITE setAudioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(std::vector<float> audioLevels READ audioLevels WRITE setAudioLevels NOTIFY
                   audioLevelsChanged)
    Q_PROPERTY(QString lastTranscription READ lastTranscription WRITE setLastTranscription NOTIFY
                   lastTranscriptionChanged)
    Q_PROPERTY(std::optional<velmora::OnboardingCompletionSource> lastTranscriptionSource READ
                   lastTranscriptionSource WRITE setLastTranscriptionSource NOTIFY
                       lastTranscriptionSourceChanged)
    Q_PROPERTY(int transcriptionVersion READ transcriptionVersion WRITE setTranscriptionVersion
                   NOTIFY transcriptionVersionChanged)
    Q_PROPERTY(QString rawTranscription READ rawTranscription WRITE setRawTranscription NOTIFY
                   rawTranscriptionChanged)
    Q_PROPERTY(QString completionTitle READ completionTitle WRITE setCompletionTitle NOTIFY
                   completionTitleChanged)
    Q_PROPERTY(std::optional<QString> completionDetail READ completionDetail WRITE
                   setCompletionDetail NOTIFY completionDetailChanged)
    Q_PROPERTY(std::optional<QString> lastDetectedLanguage READ lastDetectedLanguage WRITE
                   setLastDetectedLanguage NOTIFY lastDetectedLanguageChanged)
    Q_PROPERTY(bool isEnhancing READ isEnhancing WRITE setIsEnhancing NOTIFY isEnhancingChanged)
    Q_PROPERTY(std::optional<QString> processingStage READ processingStage WRITE setProcessingStage
                   NOTIFY processingStageChanged)
    Q_PROPERTY(std::optional<velmora::TranscriptImportProgress> transcriptImportProgress READ
                   transcriptImportProgress WRITE setTranscriptImportProgress NOTIFY
                       transcriptImportProgressChanged)
    Q_PROPERTY(std::optional<velmora::EnhancementOutcome> lastEnhancementOutcome READ
                   lastEnhancementOutcome WRITE setLastEnhancementOutcome NOTIFY
                       lastEnhancementOutcomeChanged)
    Q_PROPERTY(bool isNetworkAvailable READ isNetworkAvailable WRITE setIsNetworkAvailable NOTIFY
                   isNetworkAvailableChanged)
    Q_PROPERTY(bool showCancelConfirmation READ showCancelConfirmation WRITE
                   setShowCancelConfirmation NOTIFY showCancelConfirmationChanged)
    Q_PROPERTY(
        bool isPillHovered READ isPillHovered WRITE setIsPillHovered NOTIFY isPillHoveredChanged)
    Q_PROPERTY(std::optional<QString> engineFallbackNotice READ engineFallbackNotice WRITE
                   setEngineFallbackNotice NOTIFY engineFallbackNoticeChanged)
    Q_PROPERTY(std::optional<QString> smartModePreview READ smartModePreview WRITE
                   setSmartModePreview NOTIFY smartModePreviewChanged)
    Q_PROPERTY(velmora::TranscriptionEnginePreference enginePreference READ enginePreference WRITE
                   setEnginePreference NOTIFY enginePreferenceChanged)
    Q_PROPERTY(velmora::TranscriptionBackend selectedBackend READ selectedBackend WRITE
                   setSelectedBackend NOTIFY selectedBackendChanged)
    Q_PROPERTY(velmora::AppState::CloudModelMap selectedCloudModel READ selectedCloudModel WRITE
                   setSelectedCloudModel NOTIFY selectedCloudModelChanged)

public:
    using Environment = AppStateEnvironment;
    // Cloud provider raw value to model identifier.
    using CloudModelMap = AppPreferences::StringMap;
    using AudioFileTranscriptionCoordinatorFactory =
        std::function<AudioFileTranscriptionCoordinator()>;

    // The live preview's session of the current recording.
    struct ActiveStreamingSession {
        std::shared_ptr<StreamingWhisperEngine> engine;
        StreamingWhisperEngine::Session session;
    };

    // The number of level entries the pill draws.
    static constexpr int audioLevelHistoryLength = 48;
    // The live preview's constants.
    static constexpr double streamingChunkInterval = 2.0;
    static constexpr qint64 streamingSampleRate = 16000;
    static constexpr qint64 streamingMaxBufferSeconds = 30;

    // Builds the object graph: restores and resolves the engine choice and
    // stores it, creates the capture manager with its callbacks, starts the
    // network watch and follows the Whisper model inventory.
    AppState(AppPreferences preferences,
             std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
             TranscriptionHistoryManager& historyManager, Environment environment = {},
             QObject* parent = nullptr);
    ~AppState() override;

    // Published values.
    const RecordingState& recordingState() const { return recordingState_; }
    // Stores the state, then raises feedbackPresentationGeneration; idle,
    // complete and error also clear engineFallbackNotice. An error becomes
    // lastFailure; complete clears it.
    void setRecordingState(RecordingState state);
    // The failure of the last take (or file job) that failed, kept after
    // the pill has gone until a take succeeds or the user dismisses it.
    const std::optional<RecordingFailure>& lastFailure() const { return lastFailure_; }
    void dismissLastFailure();
    float audioLevel() const { return audioLevel_; }
    void setAudioLevel(float level);
    const std::vector<float>& audioLevels() const { return audioLevels_; }
    void setAudioLevels(std::vector<float> levels);
    const QString& lastTranscription() const { return lastTranscription_; }
    void setLastTranscription(QString text);
    const std::optional<OnboardingCompletionSource>& lastTranscriptionSource() const {
        return lastTranscriptionSource_;
    }
    void setLastTranscriptionSource(std::optional<OnboardingCompletionSource> source);
    int transcriptionVersion() const { return transcriptionVersion_; }
    void setTranscriptionVersion(int version);
    const QString& rawTranscription() const { return rawTranscription_; }
    void setRawTranscription(QString text);
    const QString& completionTitle() const { return completionTitle_; }
    void setCompletionTitle(QString title);
    const std::optional<QString>& completionDetail() const { return completionDetail_; }
    void setCompletionDetail(std::optional<QString> detail);
    const std::optional<QString>& lastDetectedLanguage() const { return lastDetectedLanguage_; }
    void setLastDetectedLanguage(std::optional<QString> language);
    bool isEnhancing() const { return isEnhancing_; }
    void setIsEnhancing(bool enhancing);
    const std::optional<QString>& processingStage() const { return processingStage_; }
    void setProcessingStage(std::optional<QString> stage);
    const std::optional<TranscriptImportProgress>& transcriptImportProgress() const {
        return transcriptImportProgress_;
    }
    void setTranscriptImportProgress(std::optional<TranscriptImportProgress> progress);
    const std::optional<EnhancementOutcome>& lastEnhancementOutcome() const {
        return lastEnhancementOutcome_;
    }
    void setLastEnhancementOutcome(std::optional<EnhancementOutcome> outcome);
    bool isNetworkAvailable() const { return isNetworkAvailable_; }
    void setIsNetworkAvailable(bool available);
    bool showCancelConfirmation() const { return showCancelConfirmation_; }
    void setShowCancelConfirmation(bool show);
    bool isPillHovered() const { return isPillHovered_; }
    void setIsPillHovered(bool hovered);
    const std::optional<QString>& engineFallbackNotice() const { return engineFallbackNotice_; }
    void setEngineFallbackNotice(std::optional<QString> notice);
    const std::optional<QString>& smartModePreview() const { return smartModePreview_; }
    void setSmartModePreview(std::optional<QString> preview);
    TranscriptionEnginePreference enginePreference() const { return enginePreference_; }
    // Stores the raw value; a different preference re-resolves the backend.
    void setEnginePreference(TranscriptionEnginePreference preference);
    TranscriptionBackend selectedBackend() const { return selectedBackend_; }
    // Stores the raw value on every assignment.
    void setSelectedBackend(TranscriptionBackend backend);
    const CloudModelMap& selectedCloudModel() const { return selectedCloudModel_; }
    // Stores the map as the cloud-model selections.
    void setSelectedCloudModel(CloudModelMap models);

    bool isActiveRecording() const override { return recordingState_.isActiveRecording(); }
    bool isProcessing() const override {
        return recordingState_.stateCase() == RecordingState::Case::processing;
    }

    // Workflow state shared by the recording operations.
    const AppPreferences& preferences() const { return preferences_; }
    TranscriptionHistoryManager& historyManager() const { return historyManager_; }
    RetainedRecordingStore& retainedRecordingStore() const { return *retainedRecordingStore_; }
    DiagnosticsStore& diagnosticsStore() const { return diagnosticsStore_; }
    WhisperModelManager& modelManager() const { return modelManager_; }
    AudioCaptureManager* audioCapture() const { return audioCapture_.get(); }
    const std::shared_ptr<StreamingWhisperEngine>& streamingEngine() const {
        return streamingEngine_;
    }
    const std::shared_ptr<HighThroughputBatchTranscribing>& fasterWhisperBatchTranscriber() const {
        return fasterWhisperBatchTranscriber_;
    }
    std::optional<ActiveStreamingSession>& activeStreamingSession() {
        return activeStreamingSession_;
    }
    RecordingCaptureSessionGate& captureSessionGate() { return captureSessionGate_; }
    LiveTranscriptionSessionGate& liveTranscriptionSessionGate() {
        return liveTranscriptionSessionGate_;
    }
    qint64& recordingStartupGeneration() { return recordingStartupGeneration_; }
    std::optional<QDateTime>& recordingStartDate() { return recordingStartDate_; }
    std::optional<TextInsertionTargetSnapshot>& recordingOutputTarget() {
        return recordingOutputTarget_;
    }
    std::optional<TextInsertionTargetSnapshot>& lastTranscriptionOutputTarget() {
        return lastTranscriptionOutputTarget_;
    }
    std::optional<TextInsertionTargetSnapshot>& rememberedExternalOutputTarget() {
        return rememberedExternalOutputTarget_;
    }
    // Raised by every write of recordingState.
    qint64 feedbackPresentationGeneration() const { return feedbackPresentationGeneration_; }
    std::optional<QDateTime>& lastPillInteractionAt() { return lastPillInteractionAt_; }
    const std::optional<QDateTime>& lastPillInteractionAt() const { return lastPillInteractionAt_; }
    bool shouldPersistSelectedBackend() const { return shouldPersistSelectedBackend_; }

    // The workflow's asynchronous work, each none while nothing of its kind
    // runs or is kept.
    std::optional<WorkflowTask>& recordingStartupTask() { return recordingStartupTask_; }
    // The deletion of the last cancelled recording; a start waits for it.
    std::optional<WorkflowTask>& recordingCleanupTask() { return recordingCleanupTask_; }
    std::optional<WorkflowTask>& transcriptionTask() { return transcriptionTask_; }
    std::optional<WorkflowTask>& smartPreviewTask() { return smartPreviewTask_; }

    // Services of the delivery.
    TextInsertionService& textInsertionService() const { return textInsertionService_; }
    RunningNotesStore& runningNotesStore() const { return runningNotesStore_; }
    AccessibilityContextProvider& accessibilityContextProvider() const {
        return accessibilityContextProvider_;
    }
    // The wall-clock time now (injected in tests).
    QDateTime now() const;

    // Called when silence or the maximum duration ends a recording, and by
    // the pill; set by the application delegate.
    std::function<void()> onStopRecording;
    // When set, replaces the whole wiring of makeAudioFileTranscriptionCoordinator().
    AudioFileTranscriptionCoordinatorFactory audioFileTranscriptionCoordinatorFactory;

    // A capture failure reported while starting, recording or paused: logged,
    // counted, and the recording stops with the message. Ignored otherwise.
    void handleCaptureFailure(const QString& message);

    // Recording start and stop.
    // Begins a dictation from idle, complete or error: re-resolves the
    // engine, refuses with a failure when something it needs is missing,
    // then moves to starting and leaves the capture to the start-up task,
    // which moves to recording once the microphone runs.
    void startRecording() override;
    // Ends the capture of a recording or paused dictation and transcribes it
    // in transcriptionTask; a stop while starting cancels instead. The
    // message, when given, is the stage shown while validating and
    // transcribing.
    void stopRecording(std::optional<QString> interruptionMessage);
    void stopRecording() override { stopRecording(std::nullopt); }
    // True when a cloud backend has no network: the dictation then ends in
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
    // When set, the engine of every transcription instead of makeEngine().
    std::function<std::unique_ptr<TranscriptionEngine>()> transcriptionEngineOverride;

    static const QString validatingAudioStage;
    static const QString liveMeetingActiveMessage;
    // The shortest recording that is transcribed, in seconds.
    static constexpr double minimumAudioDuration = 0.1;
    // Replaces the live preview engine when its mode no longer matches the
    // commit-once setting.
    void rebuildStreamingEngineIfNeeded();
    // Forgets the active streaming session only when it is this engine's and
    // this session.
    void clearActiveStreamingSession(const StreamingWhisperEngine* engine,
                                     const StreamingWhisperEngine::Session& session);

    // Engine choice.
    // The backend the next dictation uses: the preference resolved against
    // this machine, with a cloud provider that has no key replaced by the
    // preferred local backend.
    TranscriptionBackend resolvedBackendForCurrentConfiguration() const;
    // The local engine to fall back to.
    TranscriptionBackend preferredLocalBackend() const;
    // The best accuracy rating among the manager's downloaded models; none
    // when none is downloaded.
    static std::optional<double> bestDownloadedWhisperAccuracy(const WhisperModelManager& manager);
    // A new engine for selectedBackend. Never fails: a missing key, model or
    // sign-in fails the engine's transcription.
    // The engine of selectedBackend with its chosen cloud model; the prompt
    // reaches only the local Whisper engine.
    std::unique_ptr<TranscriptionEngine>
    makeEngine(std::optional<QString> initialPrompt = std::nullopt) const;
    // Builds every engine of the workflow and tells which backends are ready.
    const TranscriptionEngineFactory& engineFactory() const { return engineFactory_; }
    // The chosen cloud provider's API key is stored (true for engines that
    // need none).
    bool hasKeyForSelectedBackend() const;
    // An account session exists.
    bool isSignedIn() const;
    // The chosen model of the provider, else its default.
    QString cloudModel(CloudProvider provider) const;
    // "Whisper · <model>" or the backend's short name.
    QString currentEngineSummary() const;
    // How the speech-engine settings describe the choice.
    QString enginePreferenceDetail() const;
    // Whether a local engine can take a dictation whose cloud key vanished:
    // the platform recognizer, else an active downloaded Whisper model after
    // reconciling the selection.
    bool prepareLocalFallbackModelIfNeeded();
    // Re-resolves the backend for the automatic and Whisper preferences.
    void handleModelInventoryChange();
    // Shows that a model is being prepared while a dictation is processing.
    void handleModelLoadingChange(const std::optional<WhisperModel>& model);

    // File transcription.
    // A new coordinator for one file job, wired to this state's engine choice,
    // model manager, retained store and batch runtime.
    AudioFileTranscriptionCoordinator makeAudioFileTranscriptionCoordinator();
    // The short name of selectedBackend.
    QString currentFileTranscriptionBackendDisplayName() const;
    // The model a library record names for selectedBackend.
    std::optional<QString> currentFileTranscriptionModelName() const;

    // File jobs.
    // A manual import: false (after a notice) while a dictation or another
    // file is busy, false (with the "Open Dictation Settings" failure) when
    // the file is over the selected backend's size limit; otherwise starts
    // the job in the jobs' manualImportTask, superseding any running one.
    bool transcribeFile(const std::filesystem::path& url);
    // One file job into the library. A manual import refused as busy
    // returns an empty text; a watched-folder job waits until the state is
    // free. Throws the job's failure after handling it, or
    // CancellationError when superseded, cancelled or stopped.
    QCoro::Task<QString> transcribeFile(std::filesystem::path url, FileTranscriptionSource source,
                                        std::stop_token stop = {});
    // The file jobs' session gate, manual import and run.
    FileTranscriptionJobs& fileTranscriptionJobs() { return fileTranscriptionJobs_; }

    // Transcribing a library item again.
    // The downloaded Whisper models, then every model of each cloud provider
    // with a stored key; the platform recognizer is never offered here.
    QList<HistoryRetranscriptionTarget>
    availableHistoryRetranscriptionTargets(const TranscriptionRecord& record) const;
    // Transcribes the record's audio with the target's engine and model
    // (HistoryRetranscriptionRun); the derived record's text is published,
    // a failure is shown as the recording failure unless a dictation or file
    // job is busy, and thrown.
    QCoro::Task<TranscriptionRecord>
    retranscribeHistoryRecord(TranscriptionRecord record, HistoryRetranscriptionTarget target,
                              TranscriptionHistoryManager& historyManager,
                              std::stop_token stop = {});

    // Standard output.
    // Publishes and delivers the final text of a standard dictation:
    // complete state, sound, notice while in the background, the library
    // record, then the output coordinator (running notes, the recording's
    // target or the clipboard).
    void completeStandardTranscription(const QString& text, const TranscriptionResult& result,
                                       bool autoPaste, bool submitAfterInsertion,
                                       const std::optional<QString>& audioFileIdentifier,
                                       const std::optional<QString>& modeName, bool isAIEnhanced);
    // Makes text the last transcription from source and forgets the last
    // output target.
    void publishTranscription(const QString& text, OnboardingCompletionSource source);
    // True when running notes are on and the text was appended; a failed
    // append is logged and announced.
    bool appendToRunningNotesIfEnabled(const QString& text);
    // The identifier of a kept copy of the recording; none when it could not
    // be kept.
    std::optional<QString> retainAudioIfPossible(const std::filesystem::path& recording);
    // After a copy for lack of paste access: nudges, or asks for access.
    void driveAccessibilityForAutoInsertIfNeeded(const TextInsertionPlan& plan);
    // Offers the Smart mode's rewrite of a plain dictation as
    // smartModePreview: only while the active mode does not rewrite, the
    // card was never dismissed and the text has at least 20 characters.
    // Returns at once; the newest dictation's preview wins.
    void generateSmartModePreviewIfNeeded(const QString& rawText);
    // Clears the preview, stops its work and never offers one again.
    void dismissSmartPreview();
    static constexpr qsizetype smartPreviewMinimumLength = 20;
    // The dictation run, built with this state: routing, delivery, command
    // and agent mode.
    const DictationRun& dictationRun() const;
    // A new run whose ports and listener hold this state weakly and act on a
    // dictation only while its session is current.
    std::unique_ptr<DictationRun> makeDictationRun();

    // Output targets.
    // Remembers the application seen in front when the popover opens,
    // unless it is this program or unidentifiable.
    void rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context);
    // The application in front when it is another one (also remembered),
    // else the remembered one.
    std::optional<TextInsertionTargetSnapshot> captureRecordingOutputTarget();
    // Inserts the last transcription again, whatever the auto-paste and
    // clipboard-only settings; none for an empty last transcription.
    TextInsertionPlan insertLastTranscriptionFromPill();
    void updateCompletionSummary(const TextInsertionPlan& plan, qsizetype wordCount);

    // Pause, resume, cancel.
    // Recording only.
    void pauseRecording();
    // Paused only; a capture that cannot restart shows resumeFailed.
    void resumeRecording();
    // Ends a start, recording or transcription without a result. Without
    // force, a recording captured for 30 s or more only asks for
    // confirmation.
    void cancelRecording(bool force = false) override;
    // Deletes a temporary recording; a failure is only logged.
    static void cleanupAudioFile(const std::filesystem::path& file);

    // Auto-dismissal. Each returns once it dismissed or gave up; it gives up
    // as soon as anything else wrote the recording state. A stop ends a
    // wait early.
    // Back to idle after `delay` of a complete state, counted in 0.2 s steps;
    // a hovered pill or a touch under 1 s old starts the delay again.
    QCoro::Task<> autoDismissCompletionStateIfNeeded(OnboardingCompletionSource source,
                                                     ContinuousClock::Duration delay,
                                                     std::stop_token stop = {});
    // Back to idle after `delay` while the same failure is shown.
    QCoro::Task<> autoDismissErrorStateIfNeeded(RecordingFailure failure,
                                                ContinuousClock::Duration delay,
                                                std::stop_token stop = {});
    // 8 s after a detail that says the text was only copied
    // (TextInsertionFallbackReason::isCopyDetail), else 2 s. A completion
    // whose detail turns into such a one while it is shown waits the 8 s
    // from then.
    static ContinuousClock::Duration
    completionDismissalDelay(const std::optional<QString>& completionDetail);
    // 3 s for noSpeechDetected, 5 s for other failures without a recovery
    // action, none (stays) for a failure with one.
    static std::optional<ContinuousClock::Duration>
    errorDismissalDelay(const RecordingFailure& failure);

    // Language-model enhancement. Never fails: returns the rewrite, the
    // Smart mode's local clean-up or text unchanged, and publishes what
    // happened as lastEnhancementOutcome while every session given is
    // still current.
    QCoro::Task<QString> enhanceWithAI(QString text, TranscriptionMode mode,
                                       std::optional<quint64> liveSession = std::nullopt,
                                       std::optional<quint64> fileSession = std::nullopt);
    QCoro::Task<QString> doEnhance(QString text, TranscriptionMode mode, AIProvider provider,
                                   std::optional<quint64> liveSession,
                                   std::optional<quint64> fileSession);
    QCoro::Task<QString> performEnhancement(QString text, TranscriptionMode mode,
                                            AIProvider provider, QString apiKey,
                                            std::optional<quint64> liveSession,
                                            std::optional<quint64> fileSession);
    // Spoken commands, fillers, capitals and punctuation, whatever the
    // user's clean-up settings say, with the user's replacements.
    QString applyLocalSmartCleanup(const QString& text, std::optional<quint64> liveSession,
                                   std::optional<quint64> fileSession);
    // The local server and every provider with a non-empty key.
    std::set<AIProvider> availableAIProviders() const;
    // When set, takes over the whole enhancement.
    std::function<QCoro::Task<QString>(QString, TranscriptionMode)> aiEnhancementOverride;

    // Translation. Errors of the plan and of the provider reach the caller.
    QCoro::Task<QString> applyTranslationIfNeeded(QString text,
                                                  std::optional<QString> detectedLanguage,
                                                  std::optional<TranscriptionMode> mode);
    TranslationStrategy
    plannedTranslationStrategy(const std::optional<QString>& detectedLanguage,
                               const std::optional<TranscriptionMode>& mode) const;
    // The allowed providers (only the local server in local-only mode) that
    // are usable now: the local server always, others with a key.
    std::set<AIProvider> availableTranslationProviders() const;
    QCoro::Task<QString> translate(QString text, QString targetLanguage, AIProvider provider);
    // When set, replaces the provider call of translate().
    std::function<QCoro::Task<QString>(QString, QString, AIProvider)> translationOverride;

    // Command mode.
    // The command branch of a dictation: the instruction transforms the
    // selection; the instruction is published, nothing goes into the
    // library, then the completed or error state dismisses itself. A stop
    // before the end publishes nothing.
    QCoro::Task<> handleCommandMode(QString transcribedText, TranscriptionMode mode,
                                    std::optional<std::filesystem::path> audioURL,
                                    std::stop_token stop = {});
    // The language model's result for an instruction, through the provider's
    // default model and without the integrity gate.
    QCoro::Task<DictationRun::CommandEnhancement>
    enhanceCommandModeInstruction(QString instruction,
                                  std::optional<AccessibilityContextCapture> capturedContext,
                                  TranscriptionMode mode);

    // Agent mode.
    // The agent branch of a dictation: parse, confirm, execute, publish
    // what happened; always ends complete and writes nothing to the
    // library. A stop before the end publishes nothing.
    QCoro::Task<> handleAgentMode(QString transcribedText,
                                  std::optional<std::filesystem::path> audioURL,
                                  std::stop_token stop = {});
    // Asks in an application-modal alert whose default answer is "Cancel";
    // true only for the confirm button. False for an unknown action.
    QCoro::Task<bool> showAgentConfirmation(AgentAction action);

    static constexpr double cancelConfirmationSeconds = 30.0;
    static constexpr std::chrono::milliseconds dismissalStep{200};
    static constexpr std::chrono::milliseconds pillInteractionGrace{1000};

    // "Preparing <model> — first run can take a minute…"
    static QString preparingModelStage(const WhisperModel& model);
    static const QString transcribingStage;
    static const QString defaultCompletionTitle;
    static const QString platformSpeechModelLabel;

Q_SIGNALS:
    void recordingStateChanged();
    void lastFailureChanged();
    void audioLevelChanged();
    void audioLevelsChanged();
    void lastTranscriptionChanged();
    void lastTranscriptionSourceChanged();
    void transcriptionVersionChanged();
    void rawTranscriptionChanged();
    void completionTitleChanged();
    void completionDetailChanged();
    void lastDetectedLanguageChanged();
    void isEnhancingChanged();
    void processingStageChanged();
    void transcriptImportProgressChanged();
    void lastEnhancementOutcomeChanged();
    void isNetworkAvailableChanged();
    void showCancelConfirmationChanged();
    void isPillHoveredChanged();
    void engineFallbackNoticeChanged();
    void smartModePreviewChanged();
    void enginePreferenceChanged();
    void selectedBackendChanged();
    void selectedCloudModelChanged();
    // The live preview engine was replaced.
    void streamingEngineChanged();

private:
    // Stores a published value and announces it.
    template <typename Value>
    void publish(Value& field, Value value, void (AppState::*changed)()) {
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    // Construction.
    void restoreEngineChoice();
    void createAudioCapture(Environment::AudioCaptureFactory makeAudioCapture);
    void startNetworkMonitor(Environment::NetworkPathMonitorFactory makeNetworkMonitor);
    void followModelManager();
    std::shared_ptr<StreamingWhisperEngine> makeStreamingEngine(StreamingWhisperEngine::Mode mode);

    // Capture callbacks, on the main thread.
    void handleLevelUpdate(float level, std::vector<float> levels, quint64 generation);
    void handleSilence(quint64 generation);
    void handleCaptureError(const QString& message, quint64 generation);
    void stopRecordingAfterCaptureFailure(const QString& message);

    // Recording start and stop.
    bool refuseStartIfNeeded();
    QCoro::Task<> runRecordingStartup(qint64 generation, std::stop_token stop);
    // Sets up the live preview of this start; false when the start was
    // superseded meanwhile.
    QCoro::Task<bool> startStreamingIfNeeded(qint64 generation, std::stop_token stop);
    void installStreamingCallback(qint64 generation, ActiveStreamingSession streaming);
    void startCapture();
    QCoro::Task<>
    runTranscriptionPipeline(std::shared_ptr<QCoro::Task<std::vector<float>>> streaming,
                             std::shared_ptr<QCoro::Task<>> captureStopped, quint64 generation,
                             std::optional<std::filesystem::path> audioURL,
                             std::optional<QString> interruptionMessage, std::stop_token stop);
    QCoro::Task<> failTranscription(std::exception_ptr error, quint64 generation,
                                    std::optional<std::filesystem::path> audioURL,
                                    std::stop_token stop);

    TranscriptionBackendResolutionInputs resolutionInputs() const;
    bool hasAPIKey(TranscriptionBackend backend) const;

    AudioFileTranscriptionCoordinator::Operations fileTranscriptionOperations();
    // The re-transcription run over this state's engines, showing its result
    // and failures here.
    HistoryRetranscriptionRun makeHistoryRetranscriptionRun();
    // File jobs: the run's ports over this state's services, what this
    // state publishes of a job, and how a manual import is admitted.
    FileTranscriptionRun::Ports fileTranscriptionPorts();
    FileTranscriptionRun::Listener fileTranscriptionListener();
    FileTranscriptionJobs::Admission fileImportAdmission();
    // Sets the stage and, while a progress card exists, its stage too.
    void updateFileTranscriptionProcessingStage(std::optional<QString> stage);

    // Delivery.
    DictationRun::InsertionContext captureInsertionContext() const;
    TextInsertionPlan
    insertForStandardOutput(const QString& text, bool autoPaste, bool submitAfterInsertion,
                            const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                            const std::optional<TextInsertionTargetSnapshot>& currentTarget);
    // What a paste of the current transcription came to, for the service to
    // report: a paste whose keystroke no road carried turns the completion
    // summary, and a completion notice posted for the paste, into the copy's.
    // Ignored once another transcription was published.
    std::function<void(const TextInsertionOutcome&)> whenDeliverySettles();
    void applyDeliveryOutcome(const TextInsertionOutcome& outcome, int transcriptionVersion);
    // The completion notice, posted while this program is not in front; a
    // copy says so before the preview.
    void postCompletionNotice(const QString& text, const std::optional<TextInsertionPlan>& plan);
    bool isApplicationActive() const;
    bool accessibilityTrusted() const;

    // Enhancement.
    // Stores outcome unless a given session has been superseded.
    void publishEnhancementOutcome(EnhancementOutcome outcome, std::optional<quint64> liveSession,
                                   std::optional<quint64> fileSession);
    // The mode's provider, else the default one; none when unknown.
    std::optional<AIProvider> requestedAIProvider(const TranscriptionMode& mode) const;
    // The context a mode allows, with its automatic profile.
    struct ModeContext {
        AIContext context;
        std::optional<AppContextProfile> profile;
    };
    ModeContext modeContext(const TranscriptionMode& mode,
                            const std::optional<AccessibilityContextCapture>& captured) const;
    void playSound(SoundEffect effect) const;

    // Published.
    std::optional<RecordingFailure> lastFailure_;
    RecordingState recordingState_;
    float audioLevel_ = 0.0F;
    std::vector<float> audioLevels_ = std::vector<float>(audioLevelHistoryLength, 0.0F);
    QString lastTranscription_;
    std::optional<OnboardingCompletionSource> lastTranscriptionSource_;
    int transcriptionVersion_ = 0;
    QString rawTranscription_;
    QString completionTitle_ = defaultCompletionTitle;
    std::optional<QString> completionDetail_;
    std::optional<QString> lastDetectedLanguage_;
    bool isEnhancing_ = false;
    std::optional<QString> processingStage_;
    std::optional<TranscriptImportProgress> transcriptImportProgress_;
    std::optional<EnhancementOutcome> lastEnhancementOutcome_;
    bool isNetworkAvailable_ = true;
    bool showCancelConfirmation_ = false;
    bool isPillHovered_ = false;
    std::optional<QString> engineFallbackNotice_;
    std::optional<QString> smartModePreview_;
    TranscriptionEnginePreference enginePreference_ = TranscriptionEnginePreference::automatic;
    TranscriptionBackend selectedBackend_ = TranscriptionBackend::whisperLocal;
    CloudModelMap selectedCloudModel_;

    // Services.
    const AppPreferences preferences_;
    const std::shared_ptr<RetainedRecordingStore> retainedRecordingStore_;
    TranscriptionHistoryManager& historyManager_;
    WhisperModelManager& modelManager_;
    APIKeyManager& apiKeyManager_;
    AccountManager* const accountManager_;
    DiagnosticsStore& diagnosticsStore_;
    ContinuousClock& clock_;
    const std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker_;
    const TranscriptionEngineFactory engineFactory_;
    const std::shared_ptr<HighThroughputBatchTranscribing> fasterWhisperBatchTranscriber_;
    const std::function<SystemCapabilityProfile()> capabilityProfile_;
    TextInsertionService& textInsertionService_;
    RunningNotesStore& runningNotesStore_;
    AccessibilityContextProvider& accessibilityContextProvider_;
    MeetingLiveCaptureSession& meetingCaptureSession_;
    NotificationManager& notificationManager_;
    PermissionsManager& permissionsManager_;
    const std::function<void(SoundEffect)> playSound_;
    const std::function<bool()> isApplicationActive_;
    const std::function<bool()> accessibilityTrusted_;
    const std::function<QDateTime()> now_;
    const Environment::EnhancementEngineFactory makeEnhancementEngine_;
    AIEnhancementProviderHealth& enhancementProviderHealth_;
    ModeManager& modeManager_;
    AgentExecutor& agentExecutor_;
    CommandModeManager& commandModeManager_;
    const std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<StreamingWhisperEngine> streamingEngine_;
    std::optional<ActiveStreamingSession> activeStreamingSession_;
    std::unique_ptr<AudioCaptureManager> audioCapture_;
    std::unique_ptr<NetworkPathMonitor> networkMonitor_;

    // Sessions and targets.
    RecordingCaptureSessionGate captureSessionGate_;
    LiveTranscriptionSessionGate liveTranscriptionSessionGate_;
    qint64 recordingStartupGeneration_ = 0;
    std::optional<QDateTime> recordingStartDate_;
    std::optional<TextInsertionTargetSnapshot> recordingOutputTarget_;
    std::optional<TextInsertionTargetSnapshot> lastTranscriptionOutputTarget_;
    std::optional<TextInsertionTargetSnapshot> rememberedExternalOutputTarget_;
    // The completion notice of a paste still on its way, to correct when the
    // paste turns out a copy.
    std::optional<QString> pendingPasteNoticeIdentifier_;
    qint64 feedbackPresentationGeneration_ = 0;
    std::optional<QDateTime> lastPillInteractionAt_;
    const bool shouldPersistSelectedBackend_ = true;

    // Work.
    std::optional<WorkflowTask> recordingStartupTask_;
    std::optional<WorkflowTask> recordingCleanupTask_;
    std::optional<WorkflowTask> transcriptionTask_;
    std::optional<WorkflowTask> smartPreviewTask_;
    // Transcribes library items again.
    const HistoryRetranscriptionRun historyRetranscriptionRun_;
    // Built last, over the services above.
    const std::unique_ptr<DictationRun> dictationRun_;
    // Last: the file run's ports reach the services above.
    FileTranscriptionJobs fileTranscriptionJobs_{
        fileTranscriptionPorts(), fileTranscriptionListener(), fileImportAdmission()};
};

} // namespace velmora
