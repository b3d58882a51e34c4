#pragma once

// What an AppState is made of besides its published values: the services the
// composition root handed in and the core use cases built over them, with the
// ports and listeners that tie each use case back to the state. Included only
// by AppState's own sources.

#include "AppState.h"
#include "AppStateEnvironment.h"
#include "VelmoraCore/Dictation/AgentModeCoordinator.h"
#include "VelmoraCore/Dictation/CommandModeCoordinator.h"
#include "VelmoraCore/Dictation/CompletionNotice.h"
#include "VelmoraCore/Dictation/DictationCompletion.h"
#include "VelmoraCore/Dictation/DictationOperations.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/SmartModePreviewOffer.h"
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Enhancement/TranscriptEnhancer.h"
#include "VelmoraCore/Enhancement/Translation/TranscriptTranslator.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/Retranscription/HistoryRetranscriptionRun.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionJobs.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionRun.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"
#include "VelmoraCore/Text/Insertion/TextInsertionOutcome.h"

#include <exception>
#include <functional>
#include <memory>

namespace velmora {

struct AppState::Parts {
    // Takes the services, then builds the use cases in the order below.
    Parts(AppState& owner, AppPreferences preferences,
          std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
          TranscriptionHistoryManager& historyManager, Environment environment);
    ~Parts();

    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    // The reachability watch, reporting to the state on the main thread.
    void startNetworkMonitor(Environment::NetworkPathMonitorFactory makeNetworkMonitor);

    // The dictation's capture: every port and report holds the state weakly.
    std::unique_ptr<DictationRecording>
    makeDictationRecording(Environment::AudioCaptureFactory makeAudioCapture);
    // The dictation run: transcription and clean-up.
    DictationRun makeDictationRun();
    // The core's dictation operations over the services and use cases
    // below, held through the state's lifetime token.
    DictationOperations makeDictationOperations();
    // What a paste of the current transcription reports to the state.
    DictationOperations::DeliveryReports deliveryReports();
    // Routes the dictation of one session; acts only while it is current.
    LiveTranscriptionModeCoordinator makeLiveTranscriptionModeCoordinator(quint64 session);
    // Delivers the text of standard dictations.
    StandardTranscriptionOutputCoordinator makeStandardTranscriptionOutputCoordinator();
    // The command and agent branches over the managers.
    CommandModeCoordinator makeCommandModeCoordinator();
    AgentModeCoordinator makeAgentModeCoordinator();
    // How a dictation ends, publishing on the state.
    DictationCompletion makeDictationCompletion();

    // What the engine choice tells the state: its changes become the
    // signals; a model's loading shows on a dictation's processing stage.
    TranscriptionEngineChoice::Listener engineChoiceListener();
    void handleModelLoadingChange(const std::optional<WhisperModel>& model);

    // File jobs: the pipeline's engines, the run's ports, what the state
    // publishes of a job, and how a manual import is admitted.
    AudioFileTranscriptionCoordinator::Operations fileTranscriptionOperations();
    FileTranscriptionRun::Ports fileTranscriptionPorts();
    FileTranscriptionRun::Listener fileTranscriptionListener();
    FileTranscriptionJobs::Admission fileImportAdmission();
    // Sets the stage and, while a progress card exists, its stage too.
    void updateFileTranscriptionProcessingStage(std::optional<QString> stage);
    // The re-transcription run over the engines, showing its result and
    // failures on the state.
    HistoryRetranscriptionRun makeHistoryRetranscriptionRun();

    FeedbackDismissal::Ports feedbackDismissalPorts();
    SmartModePreviewOffer makeSmartModePreviewOffer();

    // What a paste of the current transcription came to, for the service to
    // report: a paste whose keystroke no road carried turns the completion
    // summary, and a completion notice posted for the paste, into the copy's.
    // Ignored once another transcription was published.
    std::function<void(const TextInsertionOutcome&)> whenDeliverySettles();
    void applyDeliveryOutcome(const TextInsertionOutcome& outcome, int transcriptionVersion);
    // A paste of the current transcription that waits for the desktop's
    // dialog: the completion says so (and stays) until the paste settles.
    std::function<void()> whenDeliveryWaits();

    // The completion's title and detail for what a delivery plan did.
    void updateCompletionSummary(const TextInsertionPlan& plan, qsizetype wordCount);

    // Stores outcome on the state unless a given session has been
    // superseded.
    void publishEnhancementOutcome(const EnhancementOutcome& outcome,
                                   const TranscriptEnhancer::Sessions& sessions);

    // The failure shown for an error of a transcription: the dictation's
    // own, for file jobs too.
    RecordingFailure recordingFailure(std::exception_ptr error) const {
        return recording_->recordingFailure(std::move(error));
    }

    void playSound(SoundEffect effect) const { playSound_(effect); }
    bool accessibilityTrusted() const { return accessibilityTrusted_(); }

    AppState& owner_;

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

    // Use cases.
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
    // The bodies of the dictation's operations, over the use cases above
    // and below; it reaches them only once they are all built.
    const DictationOperations dictationOperations_;
    // The dictation's capture, over the services above.
    const std::unique_ptr<DictationRecording> recording_;
    // Transcribes library items again.
    const HistoryRetranscriptionRun historyRetranscriptionRun_;
    // Over the services above.
    const DictationRun dictationRun_;
    // Delivers every standard dictation's text.
    const StandardTranscriptionOutputCoordinator standardTranscriptionOutputCoordinator_;
    const CommandModeCoordinator commandModeCoordinator_;
    const AgentModeCoordinator agentModeCoordinator_;
    // What a finished dictation publishes, keeps and shows, over the
    // coordinators.
    DictationCompletion completion_;
    // Last: the file run's ports reach the services above.
    FileTranscriptionJobs fileTranscriptionJobs_{
        fileTranscriptionPorts(), fileTranscriptionListener(), fileImportAdmission()};
};

} // namespace velmora
