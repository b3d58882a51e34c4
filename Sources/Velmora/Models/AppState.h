#pragma once

#include "TranscriptImportProgress.h"
#include "Velmora/Design/MessageBoxOwner.h"
#include "VelmoraCore/Dictation/OnboardingCompletionSource.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Enhancement/EnhancementOutcome.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSource.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Recording/CaptureInterruption.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/System/SoundEffect.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {

class AccessibilityContextProvider;
class AudioFileTranscriptionCoordinator;
class DictationCompletion;
class DictationRecording;
class DictationRun;
class FeedbackDismissal;
class FileTranscriptionJobs;
class LiveTranscriptionModeCoordinator;
class OutputTargetMemory;
class RetainedRecordingStore;
class SmartModePreviewOffer;
class StandardTranscriptionOutputCoordinator;
class StreamingWhisperEngine;
class TranscriptEnhancer;
class TranscriptionEngineChoice;
class TranscriptionEngineFactory;
class TranscriptionHistoryManager;
class TranscriptTranslator;
class WhisperModelManager;
struct AgentAction;
struct AppStateEnvironment;
struct FrontmostAppContext;
struct HistoryRetranscriptionTarget;
struct TextInsertionPlan;

// The one state of the dictation workflow that every window, the menu bar,
// the recording pill and onboarding observe: the phase of the current
// dictation or file job, its levels, texts and feedback, the network flag and
// the engine the next dictation uses. Behind it, the core use cases do the
// work: the dictation's capture (DictationRecording), its transcription
// (DictationRun), routing (LiveTranscriptionModeCoordinator) and delivery
// (StandardTranscriptionOutputCoordinator), the file jobs, the engine choice, the rewrite and
// translation, the feedback's dismissal; the state publishes what they report.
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
    Q_PROPERTY(std::optional<QString> interruptionNote READ interruptionNote WRITE
                   setInterruptionNote NOTIFY interruptionNoteChanged)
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

    // The number of level entries the pill draws.
    static constexpr int audioLevelHistoryLength = 48;

    // Builds the use cases over the services: the engine choice (which
    // restores, resolves and stores itself and follows the Whisper model
    // inventory), the capture, the runs and the network watch.
    AppState(AppPreferences preferences,
             std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
             TranscriptionHistoryManager& historyManager, Environment environment,
             QObject* parent = nullptr);
    ~AppState() override;

    // Published values.
    const RecordingState& recordingState() const { return recordingState_; }
    // Stores the state, then raises feedbackPresentationGeneration; idle,
    // complete and error also clear engineFallbackNotice, and idle
    // interruptionNote. An error becomes lastFailure; complete clears it.
    void setRecordingState(RecordingState state);
    // A start refused because no engine can transcribe, shown as the error
    // state with `failure`: no take failed, so lastFailure stays as it was.
    void showEngineRefusal(RecordingFailure failure);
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
    // What the pill and the notice say about a take the microphone's loss
    // cut short (MicrophoneLossNote); none for any other take. A new take
    // or a cancel clears it.
    const std::optional<QString>& interruptionNote() const { return interruptionNote_; }
    void setInterruptionNote(std::optional<QString> note);
    const std::optional<QString>& smartModePreview() const { return smartModePreview_; }
    void setSmartModePreview(std::optional<QString> preview);
    // The engine choice's values; each setter stores, and the choice
    // announces the change through the signal.
    TranscriptionEnginePreference enginePreference() const;
    void setEnginePreference(TranscriptionEnginePreference preference);
    TranscriptionBackend selectedBackend() const;
    void setSelectedBackend(TranscriptionBackend backend);
    const CloudModelMap& selectedCloudModel() const;
    void setSelectedCloudModel(CloudModelMap models);

    bool isActiveRecording() const override { return recordingState_.isActiveRecording(); }
    bool isProcessing() const override {
        return recordingState_.stateCase() == RecordingState::Case::processing;
    }
    // Raised by every write of recordingState.
    qint64 feedbackPresentationGeneration() const { return feedbackPresentationGeneration_; }
    // The wall-clock time now (injected in tests).
    QDateTime now() const;

    // The services the workflow runs on.
    const AppPreferences& preferences() const;
    TranscriptionHistoryManager& historyManager() const;
    WhisperModelManager& modelManager() const;
    AccessibilityContextProvider& accessibilityContextProvider() const;

    // The use cases behind the state.
    // The dictation's capture from start to the hand-over to the run.
    DictationRecording& recording();
    // The dictation run: transcription, command and agent mode.
    const DictationRun& dictationRun() const;
    // A coordinator that routes the dictation of one live-transcription
    // session; its operations hold this state weakly and act only while
    // that session is current.
    LiveTranscriptionModeCoordinator makeLiveTranscriptionModeCoordinator(quint64 session);
    // The one coordinator that delivers standard dictations, and a new one
    // whose operations hold this state weakly.
    const StandardTranscriptionOutputCoordinator& standardTranscriptionOutputCoordinator() const;
    StandardTranscriptionOutputCoordinator makeStandardTranscriptionOutputCoordinator();
    // The preference, the backend it resolves to, the cloud models, and the
    // engines of the selected backend.
    TranscriptionEngineChoice& engineChoice();
    const TranscriptionEngineChoice& engineChoice() const;
    const TranscriptionEngineFactory& engineFactory() const;
    // The file jobs' session gate, manual import and run.
    FileTranscriptionJobs& fileTranscriptionJobs();
    // The language model's rewrite of a transcript and of a command
    // instruction; its outcomes are published as lastEnhancementOutcome.
    TranscriptEnhancer& enhancer();
    // The translation of a transcript.
    TranscriptTranslator& translator();
    // Offers the Smart mode's rewrite of a plain dictation as
    // smartModePreview.
    SmartModePreviewOffer& smartModePreviewOffer();
    // The remembered, the recording's and the last transcription's targets.
    OutputTargetMemory& outputTargetMemory();
    // How a finished dictation ends: what it publishes, keeps, records and
    // delivers.
    DictationCompletion& dictationCompletion();
    // Returns the finished and failed feedback to idle after a while.
    const FeedbackDismissal& feedbackDismissal() const;

    // The live preview engine, for the pill.
    const std::shared_ptr<StreamingWhisperEngine>& streamingEngine() const;
    // When the microphone started, for the pill's timer.
    std::optional<QDateTime>& recordingStartDate();
    // How long the take being recorded or transcribed was captured, for the
    // discard question; none outside a take.
    std::optional<double> takeSeconds() const;
    // When the pill was last touched or hovered.
    std::optional<QDateTime>& lastPillInteractionAt();
    const std::optional<QDateTime>& lastPillInteractionAt() const;

    // Called when silence or the maximum duration ends a recording, and by
    // the pill; set by the application delegate.
    std::function<void()> onStopRecording;
    // When set, replaces the whole wiring of makeAudioFileTranscriptionCoordinator().
    AudioFileTranscriptionCoordinatorFactory audioFileTranscriptionCoordinatorFactory;

    // Recording.
    // A capture failure reported while starting, recording or paused: logged,
    // counted, and the recording stops with the message. Ignored otherwise.
    void handleCaptureFailure(const QString& message);
    // Begins a dictation from idle, complete or error: re-resolves the
    // engine, refuses with a failure when something it needs is missing,
    // then moves to starting and leaves the capture to the start-up task,
    // which moves to recording once the microphone runs.
    void startRecording() override;
    // Ends the capture of a recording or paused dictation and transcribes it
    // in transcriptionTask; a stop while starting cancels instead. An
    // interruption's message, when given, is the stage shown while
    // validating and transcribing.
    void stopRecording(std::optional<CaptureInterruption> interruption);
    void stopRecording() override { stopRecording(std::nullopt); }
    // Recording only.
    void pauseRecording();
    // Paused only; a capture that cannot restart shows resumeFailed.
    void resumeRecording();
    // Ends a start, recording or transcription without a result. Without
    // force, a recording captured for 30 s or more only asks for
    // confirmation.
    void cancelRecording(bool force = false) override;
    // The hotkey's toggle while processing: the dictation being transcribed
    // asks before it is cancelled, however short it is.
    void cancelProcessing() override;
    // Ends a dictation for a quit the user agreed would discard it: its
    // take is deleted before this returns.
    void discardRecordingForQuit();
    // Deletes a temporary recording; a failure is only logged.
    static void cleanupAudioFile(const std::filesystem::path& file);

    // Engine choice.
    TranscriptionBackend resolvedBackendForCurrentConfiguration() const;
    QString currentEngineSummary() const;
    QString enginePreferenceDetail() const;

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
    // the job in the jobs' fileTranscriptionTask, superseding any running one.
    bool transcribeFile(const std::filesystem::path& url);
    // One file job into the library. A manual import refused as busy
    // returns an empty text; a watched-folder job waits until the state is
    // free. Throws the job's failure after handling it, or
    // CancellationError when superseded, cancelled or stopped.
    QCoro::Task<QString> transcribeFile(std::filesystem::path url, FileTranscriptionSource source,
                                        std::stop_token stop = {});

    // Transcribing a library item again.
    // The downloaded Whisper models, then every model of each cloud provider
    // with a stored key; the platform recognizer is never offered here.
    QList<HistoryRetranscriptionTarget>
    availableHistoryRetranscriptionTargets(const TranscriptionRecord& record) const;
    // The same for many records, from one reading of the models and keys.
    std::function<QList<HistoryRetranscriptionTarget>(const TranscriptionRecord&)>
    historyRetranscriptionTargetsAsNow() const;
    // Transcribes the record's audio with the target's engine and model
    // (HistoryRetranscriptionRun); the derived record's text is published,
    // a failure is shown as the recording failure, whatever the state was,
    // and thrown.
    QCoro::Task<TranscriptionRecord>
    retranscribeHistoryRecord(TranscriptionRecord record, HistoryRetranscriptionTarget target,
                              TranscriptionHistoryManager& historyManager,
                              std::stop_token stop = {});

    // Standard output.
    // Makes text the last transcription from source and forgets the last
    // output target.
    void publishTranscription(const QString& text, OnboardingCompletionSource source);
    // Clears the Smart mode's preview, stops its work and never offers one
    // again.
    void dismissSmartPreview();

    // Output targets.
    // Remembers the application seen in front when the popover opens,
    // unless it is this program or unidentifiable.
    void rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context);
    // Inserts the last transcription again, whatever the auto-paste and
    // clipboard-only settings; none for an empty last transcription.
    TextInsertionPlan insertLastTranscriptionFromPill();

    // Agent mode.
    // Asks in an application-modal alert whose default answer is "Cancel",
    // over the window agentConfirmationOwner names; true only for the
    // confirm button. False for an unknown action.
    QCoro::Task<bool> showAgentConfirmation(AgentAction action);
    // Whom the agent's confirmation opens over as it opens (the screen's
    // centre when empty); set by the application delegate.
    std::function<MessageBoxOwner()> agentConfirmationOwner;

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
    void interruptionNoteChanged();
    void smartModePreviewChanged();
    void enginePreferenceChanged();
    void selectedBackendChanged();
    void selectedCloudModelChanged();
    // The live preview engine was replaced.
    void streamingEngineChanged();

private:
    // The services and the use cases, with the ports that tie them to this
    // state.
    struct Parts;

    // setRecordingState, where an error becomes lastFailure only when it
    // keepsFailure.
    void publishRecordingState(RecordingState state, bool keepsFailure);

    // What a take shows besides its phase: the meter, and back to silence at
    // its current length.
    void showAudioLevels(float level, std::vector<float> levels);
    void silenceAudioLevels();
    // A new take starts: the previous take's texts, outcome and target go.
    void clearPreviousTake();
    // A take was cancelled: its texts, progress and target go.
    void clearCancelledTake();
    // Silence or the maximum duration ends the take as the hotkey's stop
    // would.
    void requestAutoStop();
    // The finished state's title and detail.
    void showCompletionSummary(const QString& title, const std::optional<QString>& detail);
    // The processing stage goes.
    void endProcessing();
    void playSoundEffect(SoundEffect effect);

    // Stores a published value and announces it.
    template <typename Value>
    void publish(Value& field, Value value, void (AppState::*changed)()) {
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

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
    std::optional<QString> interruptionNote_;
    std::optional<QString> smartModePreview_;
    qint64 feedbackPresentationGeneration_ = 0;

    // The use cases' operations hold the state through this token; it
    // expires as the state begins to go, before any use case does.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
    // Last: the use cases report to the values above.
    const std::unique_ptr<Parts> parts_;
};

} // namespace velmora
