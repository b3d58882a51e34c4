#include "AppState.h"

#include "AppStateLog.h"
#include "Velmora/Services/NetworkPathMonitor.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/MainThreadPost.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QGuiApplication>
#include <QPointer>

namespace velmora {

const QString AppState::transcribingStage = DictationRecording::transcribingStage;
const QString AppState::defaultCompletionTitle = QStringLiteral("Done");

namespace {

// A service the state cannot work without; the composition root and the
// tests always hand it in.
template <typename Service>
Service& requiredService(Service* service, const char* field) {
    return givenService(service, "AppState", field);
}

template <typename Handle>
Handle requiredService(Handle handle, const char* field) {
    return givenHandle(std::move(handle), "AppState", field);
}

// The hosted engine's session, reached only when that engine is asked for:
// the one handed in, else the composition root's, which it builds after the
// state.
std::function<AccountManager&()> hostedAccounts(AccountManager* given,
                                                std::function<AccountManager&()> later) {
    if (given != nullptr) {
        return [given]() -> AccountManager& {
            return *given;
        };
    }
    return requiredService(std::move(later), "hostedAccounts");
}

// The language-model engines handed in, else ones over the providers' real
// hosts.
AIEnhancementEngineFactory enhancementEngines(const AppStateEnvironment& environment,
                                              const AppPreferences& preferences) {
    if (environment.makeEnhancementEngine) {
        return environment.makeEnhancementEngine;
    }
    return [transport = environment.providerTransport, defaults = preferences.defaultsPointer()] {
        return std::make_unique<AIEnhancementEngine>(*transport, defaults, ProviderEndpoints{});
    };
}

} // namespace

AppState::AppState(AppPreferences preferences,
                   std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
                   TranscriptionHistoryManager& historyManager, Environment environment,
                   QObject* parent)
    : QObject(parent)
    , preferences_(std::move(preferences))
    , retainedRecordingStore_(std::move(retainedRecordingStore))
    , historyManager_(historyManager)
    , modelManager_(requiredService(environment.modelManager, "modelManager"))
    , apiKeyManager_(requiredService(environment.apiKeyManager, "apiKeyManager"))
    , diagnosticsStore_(requiredService(environment.diagnosticsStore, "diagnosticsStore"))
    , clock_(requiredService(environment.clock, "clock"))
    , circuitBreaker_(requiredService(environment.circuitBreaker, "circuitBreaker"))
    , fasterWhisperBatchTranscriber_(std::move(environment.fasterWhisperBatchTranscriber))
    , capabilityProfile_(environment.capabilityProfile ? std::move(environment.capabilityProfile)
                                                       : std::function<SystemCapabilityProfile()>(
                                                             &SystemCapabilityProfile::current))
    , textInsertionService_(
          requiredService(environment.textInsertionService, "textInsertionService"))
    , runningNotesStore_(requiredService(environment.runningNotesStore, "runningNotesStore"))
    , accessibilityContextProvider_(
          requiredService(environment.accessibilityContextProvider, "accessibilityContextProvider"))
    , meetingCaptureSession_(
          requiredService(environment.meetingCaptureSession, "meetingCaptureSession"))
    , notificationManager_(requiredService(environment.notificationManager, "notificationManager"))
    , permissionsManager_(requiredService(environment.permissionsManager, "permissionsManager"))
    , playSound_(requiredService(std::move(environment.playSound), "playSound"))
    , isApplicationActive_(
          environment.isApplicationActive
              ? std::move(environment.isApplicationActive)
              : [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , accessibilityTrusted_(
          requiredService(std::move(environment.accessibilityTrusted), "accessibilityTrusted"))
    , now_(environment.now ? std::move(environment.now)
                           : [] { return QDateTime::currentDateTimeUtc(); })
    , modeManager_(requiredService(environment.modeManager, "modeManager"))
    , agentExecutor_(requiredService(environment.agentExecutor, "agentExecutor"))
    , commandModeManager_(requiredService(environment.commandModeManager, "commandModeManager"))
    , engineChoice_(
          {.preferences = preferences_,
           .models = modelManager_,
           .keys = apiKeyManager_,
           .accounts = environment.accountManager},
          TranscriptionEngineFactory({
              .whisperModels = &modelManager_,
              .parakeetModels =
                  &requiredService(environment.parakeetModelManager, "parakeetModelManager"),
              .apiKeys = &apiKeyManager_,
              .circuitBreaker = circuitBreaker_,
              .accounts =
                  hostedAccounts(environment.accountManager, std::move(environment.hostedAccounts)),
              .transport = &requiredService(environment.providerTransport, "providerTransport"),
              .preferences = preferences_,
              .clock = &clock_,
          }),
          engineChoiceListener())
    , enhancer_(
          TranscriptEnhancer::Services{
              .preferences = preferences_,
              .apiKeys = &apiKeyManager_,
              .providerHealth = &requiredService(environment.enhancementProviderHealth,
                                                 "enhancementProviderHealth"),
              .accessibilityContext = &accessibilityContextProvider_,
              .pasteboard = environment.pasteboard ? environment.pasteboard : Pasteboard::general(),
              .makeEngine = enhancementEngines(environment, preferences_),
              .log = lcAppState,
          },
          TranscriptEnhancer::Listener{
              .outcome =
                  [this](const EnhancementOutcome& outcome,
                         const TranscriptEnhancer::Sessions& sessions) {
                      publishEnhancementOutcome(outcome, sessions);
                  },
          })
    , translator_(TranscriptTranslator::Services{
          .preferences = preferences_,
          .apiKeys = &apiKeyManager_,
          .selectedBackend = [this] { return selectedBackend(); },
          .makeEngine = enhancementEngines(environment, preferences_),
      })
    , feedbackDismissal_(clock_, feedbackDismissalPorts())
    , outputTargetMemory_(accessibilityContextProvider_)
    , smartModePreviewOffer_(makeSmartModePreviewOffer())
    , completionNotice_(notificationManager_, isApplicationActive_)
    , recording_(makeDictationRecording(std::move(environment.makeAudioCapture)))
    , historyRetranscriptionRun_(makeHistoryRetranscriptionRun())
    , dictationRun_(makeDictationRun()) {
    startNetworkMonitor(std::move(environment.makeNetworkMonitor));
}

AppState::~AppState() {
    if (networkMonitor_) {
        networkMonitor_->cancel();
    }
}

QDateTime AppState::now() const {
    return now_();
}

bool AppState::accessibilityTrusted() const {
    return accessibilityTrusted_();
}

void AppState::playSound(SoundEffect effect) const {
    playSound_(effect);
}

// Published values

void AppState::setRecordingState(RecordingState state) {
    const bool settled = state.isSettled();
    if (state.stateCase() == RecordingState::Case::error && state.failure()) {
        publish(lastFailure_, std::optional<RecordingFailure>(*state.failure()),
                &AppState::lastFailureChanged);
    } else if (state.stateCase() == RecordingState::Case::complete) {
        dismissLastFailure();
    }
    publish(recordingState_, std::move(state), &AppState::recordingStateChanged);
    ++feedbackPresentationGeneration_;
    if (settled) {
        setEngineFallbackNotice(std::nullopt);
    }
}

void AppState::dismissLastFailure() {
    if (lastFailure_) {
        publish(lastFailure_, std::optional<RecordingFailure>(), &AppState::lastFailureChanged);
    }
}

void AppState::setAudioLevel(float level) {
    publish(audioLevel_, level, &AppState::audioLevelChanged);
}

void AppState::setAudioLevels(std::vector<float> levels) {
    publish(audioLevels_, std::move(levels), &AppState::audioLevelsChanged);
}

void AppState::setLastTranscription(QString text) {
    publish(lastTranscription_, std::move(text), &AppState::lastTranscriptionChanged);
}

void AppState::setLastTranscriptionSource(std::optional<OnboardingCompletionSource> source) {
    publish(lastTranscriptionSource_, source, &AppState::lastTranscriptionSourceChanged);
}

void AppState::setTranscriptionVersion(int version) {
    publish(transcriptionVersion_, version, &AppState::transcriptionVersionChanged);
}

void AppState::setRawTranscription(QString text) {
    publish(rawTranscription_, std::move(text), &AppState::rawTranscriptionChanged);
}

void AppState::setCompletionTitle(QString title) {
    publish(completionTitle_, std::move(title), &AppState::completionTitleChanged);
}

void AppState::setCompletionDetail(std::optional<QString> detail) {
    publish(completionDetail_, std::move(detail), &AppState::completionDetailChanged);
}

void AppState::setLastDetectedLanguage(std::optional<QString> language) {
    publish(lastDetectedLanguage_, std::move(language), &AppState::lastDetectedLanguageChanged);
}

void AppState::setIsEnhancing(bool enhancing) {
    publish(isEnhancing_, enhancing, &AppState::isEnhancingChanged);
}

void AppState::setProcessingStage(std::optional<QString> stage) {
    publish(processingStage_, std::move(stage), &AppState::processingStageChanged);
}

void AppState::setTranscriptImportProgress(std::optional<TranscriptImportProgress> progress) {
    publish(transcriptImportProgress_, std::move(progress),
            &AppState::transcriptImportProgressChanged);
}

void AppState::setLastEnhancementOutcome(std::optional<EnhancementOutcome> outcome) {
    publish(lastEnhancementOutcome_, std::move(outcome), &AppState::lastEnhancementOutcomeChanged);
}

void AppState::setIsNetworkAvailable(bool available) {
    publish(isNetworkAvailable_, available, &AppState::isNetworkAvailableChanged);
}

void AppState::setShowCancelConfirmation(bool show) {
    publish(showCancelConfirmation_, show, &AppState::showCancelConfirmationChanged);
}

void AppState::setIsPillHovered(bool hovered) {
    publish(isPillHovered_, hovered, &AppState::isPillHoveredChanged);
}

void AppState::setEngineFallbackNotice(std::optional<QString> notice) {
    publish(engineFallbackNotice_, std::move(notice), &AppState::engineFallbackNoticeChanged);
}

void AppState::setSmartModePreview(std::optional<QString> preview) {
    publish(smartModePreview_, std::move(preview), &AppState::smartModePreviewChanged);
}

// Construction

void AppState::startNetworkMonitor(Environment::NetworkPathMonitorFactory makeNetworkMonitor) {
    networkMonitor_ = makeNetworkMonitor ? makeNetworkMonitor() : NetworkPathMonitor::system();
    if (!networkMonitor_) {
        return;
    }
    networkMonitor_->start([state = QPointer(this)](bool satisfied) {
        postToMainThread(
            state, [satisfied](AppState& current) { current.setIsNetworkAvailable(satisfied); });
    });
}

} // namespace velmora
