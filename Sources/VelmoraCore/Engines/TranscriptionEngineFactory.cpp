/*
 * Builds the engine for a backend from the given services and judges, by a parallel switch,
 * whether that backend could run now. The two are independent: makeEngine does not consult
 * readiness, so an engine can be built while its model or key is missing. Services are reached
 * through accessors that throw when one was not given, and only in the branch that needs it.
 * Callbacks that may run later hold a QPointer to their service and give an empty answer once it
 * is destroyed.
 */
#include "TranscriptionEngineFactory.h"

#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/AppleSpeech/AppleSpeechEngine.h"
#include "VelmoraCore/Engines/AppleSpeech/AppleSpeechSupport.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudEngine.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetCoreMLEngine.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetSupport.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>

namespace velmora {

namespace {

constexpr const char* factoryName = "TranscriptionEngineFactory";

// The hosted engine's token provider: the account's current access token,
// none once the account service is gone.
QCoro::Task<std::optional<QString>> hostedAccessToken(QPointer<AccountManager> accounts) {
    // The pointer is a by-value parameter, so it lives in the coroutine frame and does not depend
    // on the lambda that started the call.
    if (!accounts) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> asking = accounts->currentAccessToken();
    co_return co_await std::move(asking);
}

// Local Whisper with a decoder prompt: the prompt goes with every call.
class PromptedWhisperEngine final : public ProfiledTranscriptionEngine {
public:
    // Owns the wrapped engine, whose tasks the overrides return directly, so this object must
    // outlive them just as the inner engine must.
    PromptedWhisperEngine(std::unique_ptr<WhisperLocalEngine> engine, QString initialPrompt)
        : engine_(std::move(engine)), initialPrompt_(std::move(initialPrompt)) {}

    using ProfiledTranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override {
        // The prompt is copied for each call, since the same engine may transcribe again; this
        // overload passes no reprocess profile.
        return engine_->transcribe(std::move(audioFile), std::move(language), std::nullopt,
                                   initialPrompt_, std::move(stopToken));
    }
    QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::stop_token stopToken) override {
        return engine_->transcribe(std::move(audioFile), std::move(language),
                                   std::move(reprocessProfile), initialPrompt_,
                                   std::move(stopToken));
    }

private:
    const std::unique_ptr<WhisperLocalEngine> engine_;
    const QString initialPrompt_;
};

// One window of the live preview recognized by the Parakeet model, with no
// language hint.
QCoro::Task<QString> parakeetWindowText(QPointer<ParakeetModelManager> manager,
                                        std::vector<float> samples, std::stop_token stopToken) {
    // A window arriving after the model manager is gone yields empty text instead of an error.
    if (!manager) {
        co_return QString();
    }
    QCoro::Task<kestrune::ASRResult> recognizing =
        manager->transcribe(std::move(samples), std::nullopt, std::move(stopToken));
    const kestrune::ASRResult result = co_await std::move(recognizing);
    co_return QString::fromStdString(result.text);
}

} // namespace

TranscriptionEngineFactory::TranscriptionEngineFactory(Services services)
    : services_(std::move(services)) {}

std::unique_ptr<TranscriptionEngine>
TranscriptionEngineFactory::makeEngine(TranscriptionBackend backend, Request request) const {
    switch (backend) {
    case TranscriptionBackend::whisperLocal: {
        auto engine = std::make_unique<WhisperLocalEngine>(
            std::move(request.whisperModelID),
            WhisperLocalEngine::Environment{.modelManager = &whisperModels(),
                                            .defaults = preferences().defaultsPointer(),
                                            .clock = &clock()});
        // Only an absent prompt skips the wrapper; a present but empty one is still wrapped and
        // passed on.
        if (!request.initialPrompt) {
            return engine;
        }
        return std::make_unique<PromptedWhisperEngine>(std::move(engine),
                                                       std::move(*request.initialPrompt));
    }
    case TranscriptionBackend::parakeet:
        return std::make_unique<ParakeetCoreMLEngine>(ParakeetCoreMLEngine::Environment{
            .modelManager = &parakeetModels(), .clock = &clock()});
    case TranscriptionBackend::appleSpeech:
        return std::make_unique<AppleSpeechEngine>();
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
        // The dereference relies on cloudProvider giving a provider for these three backends; a
        // new cloud case needs its mapping there first, here and in readiness.
        return apiKeys().makeEngine(*cloudProvider(backend), request.cloudModel, circuitBreaker(),
                                    transport());
    case TranscriptionBackend::dantrelCloud: {
        // The base URL is read once, while building, but the token is asked for at each call of
        // the lambda, so a renewed session is picked up.
        AccountManager& account = accounts();
        return std::make_unique<DantrelCloudEngine>(
            account.apiBaseURL(),
            [account = QPointer(&account)] { return hostedAccessToken(account); },
            CloudProviderConsent(preferences()), transport());
    }
    }
    Q_UNREACHABLE();
    return nullptr;
}

TranscriptionEngineReadiness
TranscriptionEngineFactory::readiness(TranscriptionBackend backend) const {
    switch (backend) {
    case TranscriptionBackend::whisperLocal:
        return whisperModelReady() ? Readiness::ready : Readiness::modelMissing;
    case TranscriptionBackend::parakeet:
        // The machine test comes first: without on-device support the answer is unavailable even
        // if the model files are present, and the model manager is not reached.
        if (!runsOnDeviceModels()) {
            return Readiness::unavailable;
        }
        return parakeetModelDownloaded() ? Readiness::ready : Readiness::modelMissing;
    case TranscriptionBackend::appleSpeech:
        return platformSpeechAvailable() ? Readiness::ready : Readiness::unavailable;
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
        return apiKeys().hasAPIKey(*cloudProvider(backend)) ? Readiness::ready
                                                            : Readiness::keyMissing;
    case TranscriptionBackend::dantrelCloud:
        // Only the signed-in account counts here; the consent is handed to the engine in
        // makeEngine.
        return accounts().currentAccount() ? Readiness::ready : Readiness::signedOut;
    }
    Q_UNREACHABLE();
    return Readiness::unavailable;
}

bool TranscriptionEngineFactory::whisperModelReady() const {
    const WhisperModelManager& manager = whisperModels();
    const std::optional<WhisperModel> active = manager.activeModel();
    // Looks at the active model alone, so the answer does not cover a request that names its own
    // whisperModelID. The order matters: active is dereferenced only once it is known to hold a
    // model.
    return active && manager.isDownloaded(*active) && !manager.isDamaged(*active);
}

bool TranscriptionEngineFactory::parakeetModelDownloaded() const {
    return parakeetModels().isDownloaded();
}

bool TranscriptionEngineFactory::parakeetAvailable() const {
    // Asks about the machine first, so on one without on-device support a factory lacking the
    // Parakeet service answers false instead of throwing.
    return runsOnDeviceModels() && parakeetModelDownloaded();
}

bool TranscriptionEngineFactory::platformSpeechAvailable() {
    return AppleSpeechSupport::isAvailableOnCurrentSystem();
}

std::optional<StreamingTranscriber>
TranscriptionEngineFactory::streamingTranscriber(TranscriptionBackend backend) const {
    if (backend != TranscriptionBackend::parakeet) {
        return std::nullopt;
    }
    // The manager is looked up now, so a missing service throws here and not at the first preview
    // window.
    return StreamingTranscriber([manager = QPointer(&parakeetModels())](std::vector<float> samples,
                                                                        std::stop_token stopToken) {
        return parakeetWindowText(manager, std::move(samples), std::move(stopToken));
    });
}

WhisperModelManager& TranscriptionEngineFactory::whisperModels() const {
    return givenService(services_.whisperModels, factoryName, "Whisper models");
}

ParakeetModelManager& TranscriptionEngineFactory::parakeetModels() const {
    return givenService(services_.parakeetModels, factoryName, "Parakeet model");
}

APIKeyManager& TranscriptionEngineFactory::apiKeys() const {
    return givenService(services_.apiKeys, factoryName, "API keys");
}

AccountManager& TranscriptionEngineFactory::accounts() const {
    // Tests that the function was given, then calls it on every use; the account service is not
    // fetched or kept at construction.
    if (!services_.accounts) {
        throwMissingService(factoryName, "accounts");
    }
    return services_.accounts();
}

AppPreferences TranscriptionEngineFactory::preferences() const {
    if (!services_.preferences) {
        throwMissingService(factoryName, "preferences");
    }
    return *services_.preferences;
}

ContinuousClock& TranscriptionEngineFactory::clock() const {
    return givenService(services_.clock, factoryName, "clock");
}

ProviderHTTPTransport& TranscriptionEngineFactory::transport() const {
    return givenService(services_.transport, factoryName, "provider transport");
}

std::shared_ptr<CloudProviderCircuitBreaker> TranscriptionEngineFactory::circuitBreaker() const {
    // Called for its check alone: it throws when no breaker was given. The shared pointer itself
    // is returned so that an engine can share ownership.
    givenService(services_.circuitBreaker.get(), factoryName, "circuit breaker");
    return services_.circuitBreaker;
}

bool TranscriptionEngineFactory::runsOnDeviceModels() const {
    // A given function replaces the processor test entirely and is asked again on each call, with
    // nothing cached.
    return services_.runsOnDeviceModels ? services_.runsOnDeviceModels()
                                        : ParakeetSupport::isAppleSilicon();
}

} // namespace velmora
