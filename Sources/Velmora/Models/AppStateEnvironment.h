#pragma once

#include "VelmoraCore/Audio/AudioCaptureManager.h"

#include <functional>
#include <memory>

namespace velmora {

class APIKeyManager;
class CloudProviderCircuitBreaker;
class ContinuousClock;
class DiagnosticsStore;
class HighThroughputBatchTranscribing;
class NetworkPathMonitor;
class WhisperModelManager;

// The services an AppState works with besides its construction arguments;
// an empty or null field takes the application's own.
struct AppStateEnvironment {
    using AudioCaptureFactory =
        std::function<std::unique_ptr<AudioCaptureManager>(AudioCaptureManager::LevelCallback)>;
    using NetworkPathMonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;

    // The local Whisper models; WhisperModelManager::shared().
    WhisperModelManager* modelManager = nullptr;
    // The cloud providers' keys and engines; APIKeyManager::shared().
    APIKeyManager* apiKeyManager = nullptr;
    // Counts recording failures; DiagnosticsStore::shared().
    DiagnosticsStore* diagnosticsStore = nullptr;
    // Times the live preview; ContinuousClock::shared().
    ContinuousClock* clock = nullptr;
    // Wraps every cloud speech engine; CloudProviderCircuitBreaker::shared().
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker{};
    // Makes the microphone capture with the given level callback; the
    // sound server's capture when empty.
    AudioCaptureFactory makeAudioCapture{};
    // Makes the reachability watch; the system's when empty.
    NetworkPathMonitorFactory makeNetworkMonitor{};
    // The managed batch runtime for long local file jobs; none offers no
    // batch step.
    std::shared_ptr<HighThroughputBatchTranscribing> fasterWhisperBatchTranscriber{};
};

} // namespace velmora
