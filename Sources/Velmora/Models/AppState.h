#pragma once

#include "AppStateEnvironment.h"
#include "EnhancementOutcome.h"
#include "FileTranscriptionSessionGate.h"
#include "LiveTranscriptionSessionGate.h"
#include "RecordingCaptureSessionGate.h"
#include "RecordingState.h"
#include "TranscriptImportProgress.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionBackend.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionBackendResolutionInputs.h"
#include "VelmoraCore/Configuration/Engines/TranscriptionEnginePreference.h"
#include "VelmoraCore/Configuration/Onboarding/OnboardingCompletionSource.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Services/Enhancement/CloudProvider.h"
#include "VelmoraCore/Services/Files/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Services/Insertion/TextInsertionTargetSnapshot.h"
#include "VelmoraCore/Whisper/StreamingWhisperEngine.h"
#include "VelmoraCore/Whisper/WhisperModel.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AudioCaptureManager;
class NetworkPathMonitor;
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
class AppState final : public QObject {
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
    // complete and error also clear engineFallbackNotice.
    void setRecordingState(RecordingState state);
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

    bool isActiveRecording() const { return recordingState_.isActiveRecording(); }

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
    FileTranscriptionSessionGate& fileTranscriptionSessionGate() {
        return fileTranscriptionSessionGate_;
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
    bool shouldPersistSelectedBackend() const { return shouldPersistSelectedBackend_; }

    // Called when silence or the maximum duration ends a recording, and by
    // the pill; set by the application delegate.
    std::function<void()> onStopRecording;
    // When set, replaces the whole wiring of makeAudioFileTranscriptionCoordinator().
    AudioFileTranscriptionCoordinatorFactory audioFileTranscriptionCoordinatorFactory;

    // A capture failure reported while starting, recording or paused: logged,
    // counted, and the recording stops with the message. Ignored otherwise.
    void handleCaptureFailure(const QString& message);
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
    std::unique_ptr<TranscriptionEngine> makeEngine() const;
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

    // "Preparing <model> — first run can take a minute…"
    static QString preparingModelStage(const WhisperModel& model);
    static const QString transcribingStage;
    static const QString defaultCompletionTitle;
    static const QString platformSpeechModelLabel;

Q_SIGNALS:
    void recordingStateChanged();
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

    TranscriptionBackendResolutionInputs resolutionInputs() const;
    bool hasAPIKey(TranscriptionBackend backend) const;

    AudioFileTranscriptionCoordinator::Operations fileTranscriptionOperations();

    // Published.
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
    DiagnosticsStore& diagnosticsStore_;
    ContinuousClock& clock_;
    const std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker_;
    const std::shared_ptr<HighThroughputBatchTranscribing> fasterWhisperBatchTranscriber_;
    std::shared_ptr<StreamingWhisperEngine> streamingEngine_;
    std::optional<ActiveStreamingSession> activeStreamingSession_;
    std::unique_ptr<AudioCaptureManager> audioCapture_;
    std::unique_ptr<NetworkPathMonitor> networkMonitor_;

    // Sessions and targets.
    RecordingCaptureSessionGate captureSessionGate_;
    LiveTranscriptionSessionGate liveTranscriptionSessionGate_;
    FileTranscriptionSessionGate fileTranscriptionSessionGate_;
    qint64 recordingStartupGeneration_ = 0;
    std::optional<QDateTime> recordingStartDate_;
    std::optional<TextInsertionTargetSnapshot> recordingOutputTarget_;
    std::optional<TextInsertionTargetSnapshot> lastTranscriptionOutputTarget_;
    std::optional<TextInsertionTargetSnapshot> rememberedExternalOutputTarget_;
    qint64 feedbackPresentationGeneration_ = 0;
    std::optional<QDateTime> lastPillInteractionAt_;
    const bool shouldPersistSelectedBackend_ = true;
};

} // namespace velmora
