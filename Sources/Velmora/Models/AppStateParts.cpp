#include "AppStateParts.h"

#include "AppStateLog.h"
#include "Velmora/Services/Desktop/ApplicationFocus.h"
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

#include <QPointer>

namespace velmora {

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

AppState::Parts::Parts(AppState& owner, AppPreferences preferences,
                       std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
                       TranscriptionHistoryManager& historyManager, Environment environment)
    : owner_(owner)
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
    , isApplicationActive_(environment.isApplicationActive
                               ? std::move(environment.isApplicationActive)
                               : &ApplicationFocus::isInFront)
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
          .selectedBackend = [this] { return engineChoice_.selectedBackend(); },
          .makeEngine = enhancementEngines(environment, preferences_),
      })
    , feedbackDismissal_(clock_, feedbackDismissalPorts())
    , outputTargetMemory_(accessibilityContextProvider_)
    , smartModePreviewOffer_(makeSmartModePreviewOffer())
    , completionNotice_(notificationManager_, isApplicationActive_)
    , dictationOperations_(makeDictationOperations())
    , recording_(makeDictationRecording(std::move(environment.makeAudioCapture)))
    , historyRetranscriptionRun_(makeHistoryRetranscriptionRun())
    , dictationRun_(makeDictationRun())
    , standardTranscriptionOutputCoordinator_(makeStandardTranscriptionOutputCoordinator())
    , commandModeCoordinator_(makeCommandModeCoordinator())
    , agentModeCoordinator_(makeAgentModeCoordinator())
    , completion_(makeDictationCompletion()) {
    startNetworkMonitor(std::move(environment.makeNetworkMonitor));
}

DictationOperations AppState::Parts::makeDictationOperations() {
    return {
        {
            .preferences = preferences_,
            .engineChoice = &engineChoice_,
            .apiKeys = &apiKeyManager_,
            .whisperModels = &modelManager_,
            .accessibilityContext = &accessibilityContextProvider_,
            .enhancer = &enhancer_,
            .translator = &translator_,
            .dictationRun = &dictationRun_,
            .completion = &completion_,
            .feedbackDismissal = &feedbackDismissal_,
            .fileTranscriptionJobs = &fileTranscriptionJobs_,
            .outputTargets = &outputTargetMemory_,
            .smartModePreview = &smartModePreviewOffer_,
            .textInsertion = &textInsertionService_,
            .commandModeManager = &commandModeManager_,
            .agentExecutor = &agentExecutor_,
            .accessibilityTrusted = accessibilityTrusted_,
        },
        deliveryReports(),
        owner_.lifetime_,
    };
}

AppState::Parts::~Parts() {
    if (networkMonitor_) {
        networkMonitor_->cancel();
    }
}

void AppState::Parts::startNetworkMonitor(
    Environment::NetworkPathMonitorFactory makeNetworkMonitor) {
    networkMonitor_ = makeNetworkMonitor ? makeNetworkMonitor() : NetworkPathMonitor::system();
    if (!networkMonitor_) {
        return;
    }
    networkMonitor_->start([state = QPointer(&owner_)](bool satisfied) {
        postToMainThread(
            state, [satisfied](AppState& current) { current.setIsNetworkAvailable(satisfied); });
    });
}

} // namespace velmora
