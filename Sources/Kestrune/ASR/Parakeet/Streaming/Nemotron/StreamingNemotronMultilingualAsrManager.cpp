/*
 * Holds the set-up and reset side of one streaming recognizer. loadFromShared() installs a shared
 * model set, then has resetStates() build the encoder caches and decoder state, and prepares the
 * prediction outputs and step inputs. setLanguage(), setForcedPrefix() and reset() can then run
 * the decoder once on a language tag, so that decoding goes on from that token. The methods that
 * build or compute copy what they need, work without stateMutex_ and take it again to store the
 * result. The mutex is not recursive, so a method must release it before calling another one that
 * locks, even a getter.
 */
#include "StreamingNemotronMultilingualAsrManager.h"

#include "Kestrune/ASR/Parakeet/Streaming/EncoderCacheManager.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "ModelBundleLocator.h"
#include "NemotronMultilingualModelSetup.h"

#include <exception>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureDictionary;
using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Width of the projected encoder frame the fused and batched joints take.
constexpr std::int64_t projectedFrameWidth = 640;

// Checks the range before narrowing, because the cast alone would wrap silently: 2147483647
// passes, 2147483648 throws.
std::int32_t tokenInput(std::int64_t id) {
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max()) {
        throw ASRError::processingFailed("Token id " + std::to_string(id) +
                                         " does not fit a 32-bit token");
    }
    return static_cast<std::int32_t>(id);
}

// Turns a failed allocation into an empty optional, so the callers can decide for each buffer
// whether to clear the old one or keep it.
std::optional<MLMultiArray> arrayOrNothing(std::vector<std::int64_t> shape,
                                           MLMultiArrayDataType dataType) {
    try {
        return MLMultiArray(std::move(shape), dataType);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(
    std::optional<ml::MLModelConfiguration> configuration)
    : logger_(std::string(LoggerCategories::streamingNemotronMultilingualAsrManager))
    , mlConfiguration_(configuration.value_or(ml::MLModelConfigurationUtils::defaultConfiguration(
          ml::MLComputeUnits::cpuAndNeuralEngine))) {
    // StreamState starts lastToken at 0, so the blank and the default prompt are taken from the
    // built-in metadata here. Caches and decoder state stay empty until resetStates() runs.
    stream_.lastToken = static_cast<std::int32_t>(config_.blankIdx);
    currentPromptId_ = static_cast<std::int32_t>(config_.defaultPromptId);
}

ml::MLModelConfiguration StreamingNemotronMultilingualAsrManager::computeUnitOverride(
    std::string_view name, const ml::MLModelConfiguration& base, const AppLogger& logger) {
    return NemotronMultilingualModelSetup::computeUnitOverride(name, base, logger);
}

std::optional<ml::MLPredictionOptions>
StreamingNemotronMultilingualAsrManager::makePredictionOptions(const ml::MLModel* model) {
    return NemotronMultilingualModelSetup::makePredictionOptions(model);
}

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::preloadShared(
    const std::filesystem::path& directory,
    const std::optional<ml::MLModelConfiguration>& configuration) {
    return SharedNemotronMultilingualModels::preload(directory, configuration);
}

std::filesystem::path
StreamingNemotronMultilingualAsrManager::locateModelBundle(const std::filesystem::path& directory,
                                                           std::string_view compiled,
                                                           std::string_view uncompiled) const {
    return ModelBundleLocator(logger_).locate(directory, compiled, uncompiled);
}

void StreamingNemotronMultilingualAsrManager::loadFromShared(
    const SharedNemotronMultilingualModels& shared) {
    const NemotronMultilingualStreamingConfig& config = shared.config();
    // Comes before any field is touched, so a rejected set leaves the recognizer as it was, and
    // the two narrowing casts below lose nothing.
    config.requireThirtyTwoBitIds();
    // Every consumer of the set runs the shared encoder on a state of its own.
    std::optional<ml::MLState> encoderState;
    // Made before the lock: makeState() may take time or throw, and at this point nothing has been
    // installed yet.
    if (shared.encoderIsStateful()) {
        encoderState = shared.encoder().makeState();
    }
    {
        // One lock covers the whole exchange, so no getter sees the models of one set while the
        // configuration of another is in place.
        const std::lock_guard lock(stateMutex_);
        mlConfiguration_ = shared.mlConfiguration();
        config_ = config;
        stream_.lastToken = static_cast<std::int32_t>(config.blankIdx);
        currentPromptId_ = static_cast<std::int32_t>(config.defaultPromptId);
        // The slots are overwritten even where the shared set has no such model, so a decode model
        // from an earlier load does not survive next to the new ones.
        models_.preprocessor = shared.preprocessor();
        models_.encoder = shared.encoder();
        models_.decoder = shared.decoder();
        models_.joint = shared.joint();
        models_.decoderJoint = shared.decoderJoint();
        models_.decoderJointArgmax = shared.decoderJointArgmax();
        models_.decoderJointNoEncProj = shared.decoderJointNoEncProj();
        models_.jointNoEncProjBatched = shared.jointNoEncProjBatched();
        tokenizer_ = shared.tokenizer();
        // The frame count is taken from the batched joint itself. Without that model, or when no
        // width can be read from it, jointNoEncProjBatchedK keeps its present value.
        if (shared.jointNoEncProjBatched()) {
            if (const std::optional<std::int64_t> width =
                    NemotronMultilingualModelSetup::batchedJointWidth(
                        *shared.jointNoEncProjBatched())) {
                models_.jointNoEncProjBatchedK = *width;
            }
        }
        // A state belongs to the encoder that made it.
        stream_.encoderState = std::move(encoderState);
    }
    // Has to follow the block above: it reads the new config_ and encoder to shape the caches, and
    // it locks stateMutex_ itself, so calling it with the lock held would deadlock.
    resetStates();

    installPredictionOptions();
    installStepBuffers(config);
    logger_.info("Nemotron multilingual manager initialized from shared models (" +
                 std::to_string(config.chunkMs) + "ms chunks).");
}

void StreamingNemotronMultilingualAsrManager::installPredictionOptions() {
    // A local copy lets the options be built without the lock, and the pointers handed on below
    // point into this copy, which outlives their use.
    const Models loaded = models();
    const auto optionsFor = [](const std::optional<ml::MLModel>& model) {
        return makePredictionOptions(model ? &*model : nullptr);
    };
    // Filled by position in the field order of PredictionOptionsSet. The entries share one type,
    // so a changed order would compile and give a model the outputs of another.
    PredictionOptionsSet options{
        optionsFor(loaded.encoder),
        optionsFor(loaded.decoder),
        optionsFor(loaded.joint),
        optionsFor(loaded.decoderJoint),
        optionsFor(loaded.decoderJointArgmax),
        optionsFor(loaded.decoderJointNoEncProj),
        optionsFor(loaded.jointNoEncProjBatched),
    };
    const std::lock_guard lock(stateMutex_);
    predictionOptions_ = std::move(options);
}

void StreamingNemotronMultilingualAsrManager::installStepBuffers(
    const NemotronMultilingualStreamingConfig& config) {
    // Holds a single encoder frame: with an encoderDim of 1024 the shape is [1, 1024, 1].
    std::optional<MLMultiArray> encoderStep =
        arrayOrNothing({1, config.encoderDim, 1}, MLMultiArrayDataType::float32);
    std::optional<MLMultiArray> encoderProjStep =
        arrayOrNothing({1, 1, projectedFrameWidth}, MLMultiArrayDataType::float32);
    std::optional<MLMultiArray> tokenInputBuffer =
        arrayOrNothing({1, 1}, MLMultiArrayDataType::int32);
    std::optional<MLMultiArray> tokenLengthBuffer =
        arrayOrNothing({1}, MLMultiArrayDataType::int32);
    // A decode step feeds one token, so the length is written once here and need not be set again
    // at each step.
    if (tokenLengthBuffer) {
        tokenLengthBuffer->setValue(0, 1);
    }
    const std::lock_guard lock(stateMutex_);
    // Stored even when empty. The shape of the encoder step follows encoderDim, so a buffer left
    // from an earlier model might not fit the new one.
    stepBuffers_.encoderStepBuf = std::move(encoderStep);
    stepBuffers_.encoderProjStepBuf = std::move(encoderProjStep);
    // The token shapes, [1, 1] and [1], do not depend on the model, so if a new buffer could not
    // be made an earlier one still fits.
    if (tokenInputBuffer) {
        stepBuffers_.tokenInputBuf = std::move(tokenInputBuffer);
    }
    if (tokenLengthBuffer) {
        stepBuffers_.tokenLenBuf = std::move(tokenLengthBuffer);
    }
}

void StreamingNemotronMultilingualAsrManager::installAudioBuffers(
    const NemotronMultilingualStreamingConfig& config) {
    std::int64_t samples = 0;
    // When the metadata gives no usable chunk size there is no shape to allocate, and both audio
    // buffers stay as they are.
    try {
        samples = config.chunkSamples();
    } catch (const std::exception&) {
        return;
    }
    // For a chunk of 8960 samples this gives an array of shape [1, 8960], and the length array
    // below holds 8960.
    std::optional<MLMultiArray> audioInput =
        arrayOrNothing({1, samples}, MLMultiArrayDataType::float32);
    std::optional<MLMultiArray> audioLength = arrayOrNothing({1}, MLMultiArrayDataType::int32);
    if (audioLength) {
        audioLength->setValue(0, static_cast<double>(samples));
    }
    const std::lock_guard lock(stateMutex_);
    // The two buffers are stored independently, so a failure to make one does not hold back the
    // other.
    if (audioInput) {
        stepBuffers_.audioInputBuf = std::move(audioInput);
    }
    if (audioLength) {
        stepBuffers_.audioLenBuf = std::move(audioLength);
    }
}

// Rebuilds what carries context between chunks, and leaves buffered audio, tokens and timings
// alone; those are cleared by reset(). New arrays are made without the lock and stored under it.
void StreamingNemotronMultilingualAsrManager::resetStates() {
    // One copy serves the whole method, so the cache and decoder shapes come from the same
    // metadata even if setConfig() runs meanwhile.
    const NemotronMultilingualStreamingConfig geometry = config();
    EncoderCacheManager::Caches caches = EncoderCacheManager::createInitialCaches(
        {geometry.cacheChannelShape, geometry.cacheTimeShape, {1}});
    const std::optional<ml::MLModel> encoder = models().encoder;
    std::optional<ml::MLState> encoderState;
    // A stateful encoder keeps its context inside its state, so zeroing the caches alone would let
    // the old stream leak into the new one.
    if (encoder && NemotronMultilingualModelSetup::declaresState(*encoder)) {
        encoderState = encoder->makeState();
    }
    caches.len.setValue(0, 1);
    {
        // Reached only once the caches and the encoder state exist, so a failure above leaves the
        // old stream state whole. The mel cache and prefetched results go too, since they were
        // computed from the old stream's audio.
        const std::lock_guard lock(stateMutex_);
        stream_.cacheChannel = std::move(caches.channel);
        stream_.cacheTime = std::move(caches.time);
        stream_.cacheLen = std::move(caches.len);
        stream_.encoderState = std::move(encoderState);
        stream_.melCache.reset();
        stream_.prefetchedMel.reset();
        stream_.prefetchedEncoded.reset();
        stream_.prefetchedEncoderProj.reset();
    }
    // Two layers with a hidden size of 640 give [2, 1, 640], the middle 1 being the batch.
    const std::vector<std::int64_t> stateShape{geometry.decoderLayers, 1, geometry.decoderHidden};
    MLMultiArray hState =
        EncoderCacheManager::createZeroArray(stateShape, MLMultiArrayDataType::float32);
    {
        const std::lock_guard lock(stateMutex_);
        stream_.hState = std::move(hState);
    }
    MLMultiArray cState =
        EncoderCacheManager::createZeroArray(stateShape, MLMultiArrayDataType::float32);
    const std::lock_guard lock(stateMutex_);
    // The zero decoder state and the blank token together form the start of a stream, so the first
    // decode step continues from no earlier text.
    stream_.cState = std::move(cState);
    // The config's ids fit 32 bits: every way of setting it checks them.
    stream_.lastToken = static_cast<std::int32_t>(geometry.blankIdx);
}

void StreamingNemotronMultilingualAsrManager::setLanguage(
    const std::optional<std::string>& language) {
    std::int64_t promptId = 0;
    {
        // The lookup and both stores share one lock, so the prompt id and the language code always
        // come from the same call and the same metadata.
        const std::lock_guard lock(stateMutex_);
        promptId = config_.promptId(language);
        currentPromptId_ = static_cast<std::int32_t>(promptId);
        currentLanguageCode_ = language;
    }
    logger_.info("Prompt id set to " + std::to_string(promptId) + " for language " +
                 language.value_or("auto"));
    // Without a language the call changes nothing, because seeding needs a code: the decoder keeps
    // its state and last token.
    if (forcedPrefixEnabled()) {
        applyForcedPrefixLogged();
    }
}

void StreamingNemotronMultilingualAsrManager::setForcedPrefix(bool enabled) {
    {
        const std::lock_guard lock(stateMutex_);
        useForcedPrefix_ = enabled;
    }
    logger_.info(std::string("Forced prefix ") + (enabled ? "enabled" : "disabled"));
    // The flag must already be stored, since applyForcedPrefixIfNeeded() reads it again under the
    // lock and returns when it is off.
    if (enabled) {
        applyForcedPrefixLogged();
    }
}

// The seed is an extra, so its failure is logged and the stream goes on. The decoder fields are
// written only after a successful prediction, so a throw leaves them unchanged.
void StreamingNemotronMultilingualAsrManager::applyForcedPrefixLogged() {
    try {
        applyForcedPrefixIfNeeded();
    } catch (const std::exception& error) {
        logger_.error(std::string("Forced prefix seeding failed: ") + error.what());
    }
}

// Runs one decoder step on the language's tag token and keeps the resulting state, as though the
// tag had just been decoded.
void StreamingNemotronMultilingualAsrManager::applyForcedPrefixIfNeeded() {
    std::string code;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    std::optional<ml::MLModel> decoder;
    std::optional<MLMultiArray> hState;
    std::optional<MLMultiArray> cState;
    {
        // Copies the inputs in one go, so the hidden and cell state belong together, and the
        // decoder can then run without blocking the getters.
        const std::lock_guard lock(stateMutex_);
        // Any of these may be missing in ordinary use, for instance before loading or with a fused
        // model only, so this is a quiet return and not an error.
        if (!useForcedPrefix_ || !currentLanguageCode_ || !tokenizer_ || !models_.decoder ||
            !stream_.hState || !stream_.cState) {
            return;
        }
        code = *currentLanguageCode_;
        tokenizer = tokenizer_;
        decoder = models_.decoder;
        hState = stream_.hState;
        cState = stream_.cState;
    }
    const std::optional<std::int64_t> tagId = tokenizer->langTagTokenId(code);
    if (!tagId) {
        logger_.info("Forced prefix: no lang-tag token for " + code + "; skipping seed");
        return;
    }
    const std::int32_t tag = tokenInput(*tagId);
    // A single step in batch form: for tag 5 the token input is [[5]] and the length [1], with the
    // current decoder state passed in as h_in and c_in.
    const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
        {"token", MLFeatureValue(MLMultiArray::int32Scalar({1, 1}, tag))},
        {"token_length", MLFeatureValue(MLMultiArray::int32Scalar({1}, 1))},
        {"h_in", MLFeatureValue(*hState)},
        {"c_in", MLFeatureValue(*cState)},
    });
    const MLDictionaryFeatureProvider output = decoder->prediction(inputs);
    std::optional<MLMultiArray> hOut = output.multiArray("h_out");
    std::optional<MLMultiArray> cOut = output.multiArray("c_out");
    // Both halves are needed. Storing one alone would pair it with a half from before the tag.
    if (!hOut || !cOut) {
        logger_.warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return;
    }
    {
        // State and last token change under one lock, because the next step feeds lastToken
        // together with this state. A tag id of 5 makes lastToken 5 in place of the blank.
        const std::lock_guard lock(stateMutex_);
        stream_.hState = std::move(hOut);
        stream_.cState = std::move(cOut);
        stream_.lastToken = tag;
        // Only the first language since a reset is recorded: seeding "de" and later "fr" in the
        // same stream leaves "de".
        if (!firstDetectedLanguage_) {
            firstDetectedLanguage_ = code;
        }
    }
    logger_.info("Forced prefix: seeded decoder with lang-tag token id " + std::to_string(tag) +
                 " for " + code);
}

void StreamingNemotronMultilingualAsrManager::reset() {
    pending_.clear();
    {
        const std::lock_guard lock(stateMutex_);
        // A chunk still running stores nothing from here on, and none starts
        // until the new stream is complete.
        streamGeneration_ += 1;
        // A count and not a flag, so that resets may overlap: two at once raise it to 2, and
        // chunks stay barred until both have finished.
        resetsInProgress_ += 1;
        // The offset counts from the front of pending_, which was just emptied, so an old value
        // would point past the new samples.
        audioBufferOffset_ = 0;
        accumulatedTokenIds_.clear();
        accumulatedTokenTimings_.clear();
        lastFinishTokenTimings_.clear();
        processedChunks_ = 0;
        absoluteFrameBase_ = 0;
        firstDetectedLanguage_.reset();
    }
    // The error is caught so that the count is lowered again at the end. If it escaped,
    // resetsInProgress_ would stay above 0 and no further chunk would start.
    try {
        resetStates();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
    // Must come after resetStates(), which would overwrite the seed with zeros and the blank. The
    // detected language was cleared above, so a successful seed records it afresh.
    if (forcedPrefixEnabled()) {
        applyForcedPrefixLogged();
    }
    // Last of all, so a chunk starts only on a stream whose caches, decoder state and seed are in
    // place.
    const std::lock_guard lock(stateMutex_);
    resetsInProgress_ -= 1;
}

void StreamingNemotronMultilingualAsrManager::cleanup() {
    // Moves the stream generation on before anything is released, so a chunk still running cannot
    // store its caches or decoder state into the emptied slots.
    reset();
    {
        const std::lock_guard lock(stateMutex_);
        models_.preprocessor.reset();
        models_.encoder.reset();
        models_.decoder.reset();
        models_.joint.reset();
        // Gives up this recognizer's share only; the vocabulary lives on while a shared set or
        // another recognizer holds it.
        tokenizer_.reset();
        stream_.cacheChannel.reset();
        stream_.cacheTime.reset();
        stream_.cacheLen.reset();
        stream_.melCache.reset();
        stream_.hState.reset();
        stream_.cState.reset();
    }
    logger_.info("StreamingNemotronMultilingualAsrManager resources cleaned up");
}

// Returns a copy, as the getters below do, because a reference would be read after the lock is
// gone.
NemotronMultilingualStreamingConfig StreamingNemotronMultilingualAsrManager::config() const {
    const std::lock_guard lock(stateMutex_);
    return config_;
}

// Replaces the metadata alone. Caches and last token follow it at the next resetStates(), the
// prompt id at the next setLanguage().
void StreamingNemotronMultilingualAsrManager::setConfig(
    NemotronMultilingualStreamingConfig config) {
    // resetStates() and setLanguage() narrow these ids without a check of their own and rely on
    // this one.
    config.requireThirtyTwoBitIds();
    const std::lock_guard lock(stateMutex_);
    config_ = std::move(config);
}

ml::MLModelConfiguration StreamingNemotronMultilingualAsrManager::mlConfiguration() const {
    const std::lock_guard lock(stateMutex_);
    return mlConfiguration_;
}

// Changes the stored setting only; the models already in models_ stay as they were loaded.
void StreamingNemotronMultilingualAsrManager::setMlConfiguration(
    ml::MLModelConfiguration configuration) {
    const std::lock_guard lock(stateMutex_);
    mlConfiguration_ = configuration;
}

bool StreamingNemotronMultilingualAsrManager::appendTerminalPunctuation() const {
    const std::lock_guard lock(stateMutex_);
    return appendTerminalPunctuation_;
}

void StreamingNemotronMultilingualAsrManager::setAppendTerminalPunctuation(bool enabled) {
    const std::lock_guard lock(stateMutex_);
    appendTerminalPunctuation_ = enabled;
}

StreamingNemotronMultilingualAsrManager::Statistics
StreamingNemotronMultilingualAsrManager::statistics() const {
    const std::lock_guard lock(stateMutex_);
    return statistics_;
}

void StreamingNemotronMultilingualAsrManager::setStatistics(const Statistics& statistics) {
    const std::lock_guard lock(stateMutex_);
    statistics_ = statistics;
}

void StreamingNemotronMultilingualAsrManager::setPartialCallback(PartialCallback callback) {
    const std::lock_guard lock(stateMutex_);
    partialCallback_ = std::move(callback);
}

bool StreamingNemotronMultilingualAsrManager::forcedPrefixEnabled() const {
    const std::lock_guard lock(stateMutex_);
    return useForcedPrefix_;
}

// Bypasses the language lookup and leaves currentLanguageCode_ alone, so the forced prefix still
// follows the code last given to setLanguage().
void StreamingNemotronMultilingualAsrManager::setPromptId(std::int32_t promptId) {
    const std::lock_guard lock(stateMutex_);
    currentPromptId_ = promptId;
}

std::int64_t StreamingNemotronMultilingualAsrManager::promptId() const {
    const std::lock_guard lock(stateMutex_);
    return currentPromptId_;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::detectedLanguage() const {
    const std::lock_guard lock(stateMutex_);
    return firstDetectedLanguage_;
}

// Callers run the models from this copy after the lock is released, so cleanup() can empty the
// slots without taking a model away from a prediction under way.
StreamingNemotronMultilingualAsrManager::Models
StreamingNemotronMultilingualAsrManager::models() const {
    const std::lock_guard lock(stateMutex_);
    return models_;
}

std::shared_ptr<const NemotronMultilingualTokenizer>
StreamingNemotronMultilingualAsrManager::tokenizer() const {
    const std::lock_guard lock(stateMutex_);
    return tokenizer_;
}

StreamingNemotronMultilingualAsrManager::PredictionOptionsSet
StreamingNemotronMultilingualAsrManager::predictionOptions() const {
    const std::lock_guard lock(stateMutex_);
    return predictionOptions_;
}

StreamingNemotronMultilingualAsrManager::StepBuffers
StreamingNemotronMultilingualAsrManager::stepBuffers() const {
    const std::lock_guard lock(stateMutex_);
    return stepBuffers_;
}

// Taken under one lock, so the caches, decoder state and last token show the same moment; separate
// reads could mix two.
StreamingNemotronMultilingualAsrManager::StreamState
StreamingNemotronMultilingualAsrManager::streamState() const {
    const std::lock_guard lock(stateMutex_);
    return stream_;
}

std::vector<std::int64_t> StreamingNemotronMultilingualAsrManager::accumulatedTokenIds() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedTokenIds_;
}

std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::accumulatedTokenTimings() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedTokenTimings_;
}

// Separate from the accumulated timings, and emptied by reset() as well.
std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::lastFinishTokenTimings() const {
    const std::lock_guard lock(stateMutex_);
    return lastFinishTokenTimings_;
}

std::int64_t StreamingNemotronMultilingualAsrManager::processedChunks() const {
    const std::lock_guard lock(stateMutex_);
    return processedChunks_;
}

// Locks separately from processedChunks(), so with a reset between the two calls the count may
// belong to the old stream and the base to the new one.
std::int64_t StreamingNemotronMultilingualAsrManager::absoluteFrameBase() const {
    const std::lock_guard lock(stateMutex_);
    return absoluteFrameBase_;
}

} // namespace kestrune
