#pragma once

#include "AppStateEnvironment.h"
#include "TranscriptImportProgress.h"
#include "VelmoraCore/Dictation/CompletionNotice.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Dictation/SmartModePreviewOffer.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Enhancement/EnhancementOutcome.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/TranscriptEnhancer.h"
#include "VelmoraCore/Enhancement/Translation/TranscriptTranslator.h"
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
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"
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
// the engine the next dictation uses. It builds and holds the dictation's
// capture (DictationRecording, which owns the microphone and the live preview
// engine) and the network watch, and holds the user's engine choice
// (TranscriptionEngineChoice).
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
    using CloudModelMap = TranscriptionEngineChoice::CloudModelMap;
    using AudioFileTranscriptionCoordinatorFactory =
        std::function<AudioFileTranscriptionCoordinator()>;

    // The number of level entries the pill draws.
    static constexpr int audioLevelHistoryLength = 48;

    // Builds the object graph: the engine choice (which restores, resolves
    // and stores itself and follows the Whisper model inventory), the
    // capture manager with its callbacks and the network watch.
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
    // The engine choice's values; each setter stores, and the choice
    // announces the change through the signal.
    TranscriptionEnginePreference enginePreference() const {
        return engineChoice_.enginePreference();
    }
    void setEnginePreference(TranscriptionEnginePreference preference) {
        engineChoice_.setEnginePreference(preference);
    }
    TranscriptionBackend selectedBackend() const { return engineChoice_.selectedBackend(); }
    void setSelectedBackend(TranscriptionBackend backend) {
        engineChoice_.setSelectedBackend(backend);
    }
    const CloudModelMap& selectedCloudModel() const { return engineChoice_.selectedCloudModel(); }
    void setSelectedCloudModel(CloudModelMap models) {
        engineChoice_.setSelectedCloudModel(std::move(models));
    }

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
    // The dictation's capture from start to the hand-over to the run.
    DictationRecording& recording() { return *recording_; }
    // The live preview engine, for the pill.
    const std::shared_ptr<StreamingWhisperEngine>& streamingEngine() const {
        return recording_->streamingEngine();
    }
    const std::shared_ptr<HighThroughputBatchTranscribing>& fasterWhisperBatchTranscriber() const {
        return fasterWhisperBatchTranscriber_;
    }
    // When the microphone started, for the pill's timer.
    std::optional<QDateTime>& recordingStartDate() { return recording_->recordingStartDate(); }
    // The remembered, the recording's and the last transcription's targets.
    OutputTargetMemory& outputTargetMemory() { return outputTargetMemory_; }
    // Raised by every write of recordingState.
    qint64 feedbackPresentationGeneration() const { return feedbackPresentationGeneration_; }
    std::optional<QDateTime>& lastPillInteractionAt() {
        return feedbackDismissal_.lastPillInteractionAt();
    }
    const std::optional<QDateTime>& lastPillInteractionAt() const {
        return feedbackDismissal_.lastPillInteractionAt();
    }

    // The workflow's asynchronous work, each none while nothing of its kind
    // runs or is kept.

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

    // Engine choice: the preference, the backend it resolves to, the cloud
    // models, and the engines of the selected backend.
    TranscriptionEngineChoice& engineChoice() { return engineChoice_; }
    const TranscriptionEngineChoice& engineChoice() const { return engineChoice_; }
    TranscriptionBackend resolvedBackendForCurrentConfiguration() const {
        return engineChoice_.resolvedBackendForCurrentConfiguration();
    }
    const TranscriptionEngineFactory& engineFactory() const {
        return engineChoice_.engineFactory();
    }
    QString currentEngineSummary() const { return engineChoice_.currentEngineSummary(); }
    QString enginePreferenceDetail() const { return engineChoice_.enginePreferenceDetail(); }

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
    // smartModePreview.
    SmartModePreviewOffer& smartModePreviewOffer() { return smartModePreviewOffer_; }
    // Clears the preview, stops its work and never offers one again.
    void dismissSmartPreview();
    // The language model's rewrite of a transcript and of a command
    // instruction; its outcomes are published as lastEnhancementOutcome.
    TranscriptEnhancer& enhancer() { return enhancer_; }
    // The translation of a transcript.
    TranscriptTranslator& translator() { return translator_; }
    // The dictation run, built with this state: routing, delivery, command
    // and agent mode.
    const DictationRun& dictationRun() const;
    // A new run whose ports and listener hold this state weakly and act on a
    // dictation only while its session is current.
    std::unique_ptr<DictationRun> makeDictationRun();

    // Output targets.
    // Remembers the application seen in front when the popover opens,
    // unless it is this program or unidentifiable.
    void rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context) {
        outputTargetMemory_.rememberExternal(context);
    }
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
    static void cleanupAudioFile(const std::filesystem::path& file) {
        DictationRecording::cleanupAudioFile(file);
    }

    // Auto-dismissal, through feedbackDismissal().
    QCoro::Task<> autoDismissCompletionStateIfNeeded(OnboardingCompletionSource source,
                                                     ContinuousClock::Duration delay,
                                                     std::stop_token stop = {});
    QCoro::Task<> autoDismissErrorStateIfNeeded(RecordingFailure failure,
                                                ContinuousClock::Duration delay,
                                                std::stop_token stop = {});
    static ContinuousClock::Duration
    completionDismissalDelay(const std::optional<QString>& completionDetail) {
        return FeedbackDismissal::completionDelay(completionDetail);
    }
    static std::optional<ContinuousClock::Duration>
    errorDismissalDelay(const RecordingFailure& failure) {
        return FeedbackDismissal::errorDelay(failure);
    }
    // Returns the finished and failed feedback to idle after a while.
    const FeedbackDismissal& feedbackDismissal() const { return feedbackDismissal_; }

    // Command mode.
    // The command branch of a dictation: the instruction transforms the
    // selection; the instruction is published, nothing goes into the
    // library, then the completed or error state dismisses itself. A stop
    // before the end publishes nothing.
    QCoro::Task<> handleCommandMode(QString transcribedText, TranscriptionMode mode,
                                    std::optional<std::filesystem::path> audioURL,
                                    std::stop_token stop = {});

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

    static const QString transcribingStage;
    static const QString defaultCompletionTitle;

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
    void startNetworkMonitor(Environment::NetworkPathMonitorFactory makeNetworkMonitor);
    // The failure shown for an error of a transcription, and the retryable
    // library record of a failed one: the dictation's own, for file jobs.
    RecordingFailure recordingFailure(std::exception_ptr error) const {
        return recording_->recordingFailure(std::move(error));
    }
    std::optional<TranscriptionRecord>
    recordRetryableFailedTranscription(const std::filesystem::path& audioURL,
                                       const RecordingFailure& failure, double duration,
                                       const std::optional<QString>& language) {
        return recording_->recordRetryableFailedTranscription(audioURL, failure, duration,
                                                              language);
    }
    // The dictation's capture over this state's services: every port and
    // report holds the state weakly.
    std::unique_ptr<DictationRecording>
    makeDictationRecording(Environment::AudioCaptureFactory makeAudioCapture);

    // What the engine choice tells this state: its changes become the
    // signals; a model's loading shows on a dictation's processing stage.
    TranscriptionEngineChoice::Listener engineChoiceListener();
    void handleModelLoadingChange(const std::optional<WhisperModel>& model);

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
    bool accessibilityTrusted() const;

    // Enhancement.
    // Stores outcome unless a given session has been superseded.
    void publishEnhancementOutcome(const EnhancementOutcome& outcome,
                                   const TranscriptEnhancer::Sessions& sessions);
    void playSound(SoundEffect effect) const;
    FeedbackDismissal::Ports feedbackDismissalPorts();
    SmartModePreviewOffer makeSmartModePreviewOffer();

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

    // Services.
    const AppPreferences preferences_;
    const std::shared_ptr<RetainedRecordingStore> retainedRecordingStore_;
    TranscriptionHistoryManager& historyManager_;
    WhisperModelManager& modelManager_;
    APIKeyManager& apiKeyManager_;
    DiagnosticsStore& diagnosticsStore_;
    ContinuousClock& clock_;
    const std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker_;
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
    ModeManager& modeManager_;
    AgentExecutor& agentExecutor_;
    CommandModeManager& commandModeManager_;
    std::unique_ptr<NetworkPathMonitor> networkMonitor_;

    // Sessions and targets.
    qint64 feedbackPresentationGeneration_ = 0;

    // Work.
    // The user's engine choice, over the models, keys and account above.
    TranscriptionEngineChoice engineChoice_;
    // The language model's rewrite and translation, for dictations and file jobs.
    TranscriptEnhancer enhancer_;
    TranscriptTranslator translator_;
    // Dismisses the finished and failed feedback; remembers the pill's touch.
    FeedbackDismissal feedbackDismissal_;
    // Where dictated text goes.
    OutputTargetMemory outputTargetMemory_;
    // Offers the Smart mode's rewrite of a plain dictation.
    SmartModePreviewOffer smartModePreviewOffer_;
    // The completion notice while this program is not in front.
    CompletionNotice completionNotice_;
    // The dictation's capture, over the services above.
    const std::unique_ptr<DictationRecording> recording_;
    // Transcribes library items again.
    const HistoryRetranscriptionRun historyRetranscriptionRun_;
    // Built last, over the services above.
    const std::unique_ptr<DictationRun> dictationRun_;
    // Last: the file run's ports reach the services above.
    FileTranscriptionJobs fileTranscriptionJobs_{
        fileTranscriptionPorts(), fileTranscriptionListener(), fileImportAdmission()};
};

} // namespace velmora
