/*
 * Gathers models, constants, voice and decoder state from the model store into a session set-up
 * and returns the session already running. The store's placement picks the path: `aneState` is
 * handed on to makeStateSession, and anything else gets separate models with a prefilled voice
 * cache. Both paths load a fresh initial Mimi state and settle the seed before the generation
 * thread exists, so a failure up to that point reaches the caller directly and not through the
 * frame stream.
 */
#include "PocketTtsSessionSetup.h"

#include "PocketTTSError.h"
#include "PocketTtsConstants.h"
#include "PocketTtsDecoding.h"
#include "PocketTtsKVCache.h"
#include "PocketTtsModelStoreContext.h"
#include "PocketTtsSynthesis.h"
#include "PocketTtsSynthesisInputs.h"
#include "PocketTtsSynthesizerLogger.h"

#include <utility>

namespace kestrune::PocketTtsSynthesizer {

namespace {

// The result of start() can be dropped because a new session has not been started before. The
// thread holds no share of the session, so releasing the last pointer cancels generation and waits
// for it.
std::shared_ptr<PocketTtsSession> started(PocketTtsSession::Setup setup) {
    auto session = std::make_shared<PocketTtsSession>(std::move(setup));
    session->start();
    return session;
}

} // namespace

std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData,
                                              float temperature, std::optional<std::uint64_t> seed,
                                              PocketTtsLanguage language) {
    const PocketTtsModelStore& store = requireModelStore();
    // Decided before anything is loaded, so the separate models are not requested for a stateful
    // store. This route uses the fixed token limit, while direct callers of makeStateSession
    // choose their own.
    if (store.placement() == PocketTtsModelPlacement::aneState) {
        return makeStateSession(voiceData, temperature, seed, language,
                                PocketTtsConstants::maxTokensPerChunk);
    }
    PocketTtsConstantsBundle constants = store.constants();
    GenerationModels models = generationModelsOf(store);
    const std::filesystem::path root = store.repoDir();

    MimiState mimiState = loadMimiInitialState(root, models.mimiKeys);
    ml::MLMultiArray bosEmb = createBosEmbedding(constants.bosEmbedding);
    // Tests whether a seed was given, not its value, so 0 is a valid fixed seed.
    const std::uint64_t usedSeed = seed ? *seed : randomSeed();
    // The voice is run through the models here, on the caller's thread, so this call bears the
    // cost and chunks later only copy the result.
    KVCacheState voiceCache =
        voiceKVCache(voiceData, constants.bosBeforeVoice, models.condModel, models.condLayerKeys,
                     models.condPrefillModel, models.condPrefillLayerKeys, models.useCondPrefill);
    logger().info("Session voice prefill at position " + std::to_string(firstPosition(voiceCache)));

    // `constants` is moved away here, so the BOS array and voice cache that read it must be built
    // earlier. `models` is copied because its Mimi model and keys are read again further down.
    PocketTtsSession::Setup setup{.constants = std::move(constants),
                                  .models = models,
                                  .voiceKVSnapshot = std::move(voiceCache),
                                  .stateModels = std::nullopt,
                                  .stateVoiceData = std::nullopt,
                                  .mimiModel = models.mimiModel,
                                  .mimiKeys = models.mimiKeys,
                                  .mimiState = std::move(mimiState),
                                  .bosEmb = std::move(bosEmb),
                                  .rng = SeededRNG(usedSeed),
                                  .temperature = temperature,
                                  .language = language,
                                  .maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk};
    return started(std::move(setup));
}

std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData,
                                                   float temperature,
                                                   std::optional<std::uint64_t> seed,
                                                   PocketTtsLanguage language,
                                                   std::int64_t maxTokensPerChunk) {
    const PocketTtsModelStore& store = requireModelStore();
    // Refuses early, on the caller's thread; generateChunk repeats the test, but there the error
    // would arrive through the frames.
    if (!PocketTtsModelStore::runtimeSupportsStatefulModels()) {
        throw PocketTTSError::processingFailed(
            "PocketTTS `.aneState` placement needs a runtime with model state (MLState and "
            "multifunction TorchScript models).");
    }
    PocketTtsConstantsBundle constants = store.constants();
    PocketTtsStateModels stateModels = store.stateModels();
    ml::MLModel mimiModel = store.mimiDecoder();
    PocketTtsMimiKeys mimiKeys = store.mimiDecoderKeys();
    const std::filesystem::path root = store.repoDir();

    MimiState mimiState = loadMimiInitialState(root, mimiKeys);
    ml::MLMultiArray bosEmb = createBosEmbedding(constants.bosEmbedding);
    const std::uint64_t usedSeed = seed ? *seed : randomSeed();

    // The voice data is copied whole, because the generation thread turns it into a snapshot only
    // at the first chunk, possibly after this call has returned. Leaving `models` and
    // `voiceKVSnapshot` empty matches the stateful path, which reads neither.
    PocketTtsSession::Setup setup{.constants = std::move(constants),
                                  .models = std::nullopt,
                                  .voiceKVSnapshot = std::nullopt,
                                  .stateModels = std::move(stateModels),
                                  .stateVoiceData = voiceData,
                                  .mimiModel = std::move(mimiModel),
                                  .mimiKeys = std::move(mimiKeys),
                                  .mimiState = std::move(mimiState),
                                  .bosEmb = std::move(bosEmb),
                                  .rng = SeededRNG(usedSeed),
                                  .temperature = temperature,
                                  .language = language,
                                  .maxTokensPerChunk = maxTokensPerChunk};
    return started(std::move(setup));
}

} // namespace kestrune::PocketTtsSynthesizer
