#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngineEnvironment.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class APIKeyManager;
class AccountManager;
class CloudProviderCircuitBreaker;
class ContinuousClock;
class ParakeetModelManager;
class ProviderHTTPTransport;
class TranscriptionEngine;
class WhisperModelManager;

// The services the engines are built over. A factory may be built without
// the services it is never asked to use: reaching a missing one throws
// std::logic_error.
struct TranscriptionEngineFactoryServices {
    // The local Whisper models.
    WhisperModelManager* whisperModels = nullptr;
    // The on-device Parakeet model.
    ParakeetModelManager* parakeetModels = nullptr;
    // The cloud providers' keys and engines.
    APIKeyManager* apiKeys = nullptr;
    // Wraps every cloud speech engine.
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker{};
    // The signed-in session of the hosted service, reached only when the
    // hosted engine or its readiness is asked for.
    std::function<AccountManager&()> accounts{};
    // Carries the cloud and hosted engines' requests.
    ProviderHTTPTransport* transport = nullptr;
    // Whisper's decoding settings and the hosted service's consent.
    std::optional<AppPreferences> preferences{};
    // Times the local engines.
    ContinuousClock* clock = nullptr;
    // Whether this machine runs the on-device models;
    // ParakeetSupport::isAppleSilicon() when empty.
    std::function<bool()> runsOnDeviceModels{};
};

// What one engine is asked to do beyond its backend.
struct TranscriptionEngineRequest {
    // The cloud provider's model; the provider's default when none.
    std::optional<QString> cloudModel{};
    // Local Whisper only: a catalogue model decoded in a context of its own
    // instead of the model manager's active model.
    std::optional<QString> whisperModelID{};
    // Local Whisper only: the decoder's initial prompt (vocabulary and
    // context); other engines take no prompt.
    std::optional<QString> initialPrompt{};
};

// Whether a backend's engine can transcribe now, and what is missing.
enum class TranscriptionEngineReadiness {
    ready,
    // Local Whisper without a downloaded active model, Parakeet without its
    // model files.
    modelMissing,
    // A cloud provider without a stored key.
    keyMissing,
    // The hosted service without a signed-in account.
    signedOut,
    // This computer cannot run it: the platform recognizer, or Parakeet on a
    // processor without the on-device runtime.
    unavailable,
};

// The one place that turns a backend into a TranscriptionEngine, and tells
// whether a backend is ready to run. Dictation, file jobs, re-transcription,
// onboarding and the settings ask it; nothing else switches over backends to
// build engines.
//
// Main thread (the model managers live there). Building never fails: what
// is missing surfaces as the engine's transcription error (Whisper's
// missing-model messages, parakeetModelNotDownloaded, missingAPIKey, the
// hosted service's sign-in error, the platform recognizer's unavailable
// message). The factory holds references only; the services outlive it and
// every engine it made.
class TranscriptionEngineFactory {
public:
    using Services = TranscriptionEngineFactoryServices;
    using Request = TranscriptionEngineRequest;
    using Readiness = TranscriptionEngineReadiness;

    explicit TranscriptionEngineFactory(Services services = {});

    std::unique_ptr<TranscriptionEngine> makeEngine(TranscriptionBackend backend,
                                                    Request request = {}) const;

    Readiness readiness(TranscriptionBackend backend) const;
    bool isReady(TranscriptionBackend backend) const {
        return readiness(backend) == Readiness::ready;
    }

    // The model manager has an active model, its file is downloaded and
    // whisper.cpp has not refused to load it.
    bool whisperModelReady() const;
    // The Parakeet model files are complete, read now (whatever the
    // processor).
    bool parakeetModelDownloaded() const;
    // This machine runs the on-device models and the Parakeet model files
    // are complete: the "Parakeet available" input of the engine choice.
    bool parakeetAvailable() const;
    // This machine runs the on-device models (Parakeet's processor test).
    bool runsOnDeviceModels() const;
    // The platform speech recognizer; never on Linux.
    static bool platformSpeechAvailable();

    // The live preview's transcriber for a backend that streams with an
    // engine of its own: Parakeet's recognizes each window with the Parakeet
    // model manager. None for local Whisper, whose preview uses the
    // streaming engine's default transcriber, and for backends that do not
    // stream.
    std::optional<StreamingTranscriber> streamingTranscriber(TranscriptionBackend backend) const;

    WhisperModelManager& whisperModels() const;
    ParakeetModelManager& parakeetModels() const;

private:
    APIKeyManager& apiKeys() const;
    AccountManager& accounts() const;
    AppPreferences preferences() const;
    ContinuousClock& clock() const;
    ProviderHTTPTransport& transport() const;
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker() const;

    Services services_;
};

} // namespace velmora
