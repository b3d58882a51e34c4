#pragma once

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/System/SoundEffect.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace velmora {

class APIKeyManager;
class AccountManager;
class AgentExecutor;
class AIEnhancementEngine;
class AIEnhancementProviderHealth;
class AccessibilityContextProvider;
class CloudProviderCircuitBreaker;
class CommandModeManager;
class ContinuousClock;
class DiagnosticsStore;
class HighThroughputBatchTranscribing;
class MeetingLiveCaptureSession;
class ModeManager;
class NetworkPathMonitor;
class NotificationManager;
class ParakeetModelManager;
class Pasteboard;
class PermissionsManager;
class ProviderHTTPTransport;
class RunningNotesStore;
class TextInsertionService;
class WhisperModelManager;

// The services an AppState works with besides its construction arguments;
// the service fields are required, unless their comment says what an
// empty one takes.
struct AppStateEnvironment {
    using AudioCaptureFactory =
        std::function<std::unique_ptr<AudioCaptureManager>(AudioCaptureManager::LevelCallback)>;
    using NetworkPathMonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;
    using EnhancementEngineFactory = std::function<std::unique_ptr<AIEnhancementEngine>()>;

    // The local Whisper models; required.
    WhisperModelManager* modelManager = nullptr;
    // The on-device Parakeet model; required.
    ParakeetModelManager* parakeetModelManager = nullptr;
    // The cloud providers' keys and engines; required.
    APIKeyManager* apiKeyManager = nullptr;
    // The signed-in session whose access tokens the hosted engine sends;
    // when null, hostedAccounts gives it, reached only when that engine is
    // made.
    AccountManager* accountManager = nullptr;
    std::function<AccountManager&()> hostedAccounts{};
    // Counts recording failures; required.
    DiagnosticsStore* diagnosticsStore = nullptr;
    // Times the live preview; required.
    ContinuousClock* clock = nullptr;
    // Wraps every cloud speech engine; required.
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker{};
    // Carries the cloud engines' and the language models' requests;
    // required.
    ProviderHTTPTransport* providerTransport = nullptr;
    // Makes the microphone capture with the given level callback; required
    // (the composition root's makes the sound server's).
    AudioCaptureFactory makeAudioCapture{};
    // Makes the reachability watch; the system's when empty.
    NetworkPathMonitorFactory makeNetworkMonitor{};
    // The managed batch runtime for long local file jobs; none offers no
    // batch step.
    std::shared_ptr<HighThroughputBatchTranscribing> fasterWhisperBatchTranscriber{};
    // The machine a long file job is judged by when it is offered to the
    // batch runtime, read at every job; SystemCapabilityProfile::current()
    // when empty.
    std::function<SystemCapabilityProfile()> capabilityProfile{};

    // Delivery of finished texts; required.
    TextInsertionService* textInsertionService = nullptr;
    // The running-notes file; required.
    RunningNotesStore* runningNotesStore = nullptr;
    // Who is in front and where the caret is; required.
    AccessibilityContextProvider* accessibilityContextProvider = nullptr;
    // The live meeting capture, which blocks dictation while it is not
    // idle; required.
    MeetingLiveCaptureSession* meetingCaptureSession = nullptr;
    // Desktop notices; required.
    NotificationManager* notificationManager = nullptr;
    // The Accessibility status and prompt; required.
    PermissionsManager* permissionsManager = nullptr;
    // Plays a recording event's sound; required.
    std::function<void(SoundEffect)> playSound{};
    // Whether one of the program's windows is active; the application's
    // state when empty.
    std::function<bool()> isApplicationActive{};
    // Whether synthetic input reaches other applications; required.
    std::function<bool()> accessibilityTrusted{};
    // The wall-clock time of records and of the pill's last touch; the
    // current time when empty.
    std::function<QDateTime()> now{};

    // Makes the language-model engine of one rewrite, translation or
    // command; the providers' real hosts when empty.
    EnhancementEngineFactory makeEnhancementEngine{};
    // Recent failures of the language-model providers; required.
    AIEnhancementProviderHealth* enhancementProviderHealth = nullptr;
    // The modes and the active one; required.
    ModeManager* modeManager = nullptr;
    // The command sessions over the selected text; required.
    CommandModeManager* commandModeManager = nullptr;
    // Runs the agent's actions; required.
    AgentExecutor* agentExecutor = nullptr;
    // The clipboard a mode may read as context; Pasteboard::general().
    std::shared_ptr<Pasteboard> pasteboard{};
};

} // namespace velmora
