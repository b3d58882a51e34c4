/*
 * Recognizes speech in fixed-length chunks with a cache-aware encoder and a greedy transducer
 * decoder. Appended audio waits in pending_; the processing calls cut full chunks from it and
 * processChunk() takes each through preprocessor, encoder and decoder. What one chunk hands to the
 * next (encoder caches, mel frames, decoder state, last token) lives in stream_ and is used under
 * the processing mutex, while tokens, timings, counters and configuration sit behind stateMutex_
 * for the getters. Models must be loaded before any processing call, and finish() flushes the rest
 * and returns the text.
 */
#include "StreamingNemotronAsrManager.h"

#include "EncoderCacheManager.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "NemotronChunkArrays.h"
#include "StreamingAsrUtils.h"
#include "Tokenizer.h"

#include <limits>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureDictionary;
using ml::MLFeatureValue;
using ml::MLModel;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

namespace NemotronFiles = ModelNames::NemotronStreaming;

// Upper limit of tokens taken from one encoder frame. Without it, a model that kept predicting
// tokens and no blank would hold the decoding loop on the same frame forever.
constexpr int maxSymbolsPerFrame = 10;
// One encoder frame is eight 10 ms mel frames.
constexpr double secondsPerEncoderFrame = 0.08;

// The three outputs the prediction step needs, or the step's failure.
struct StepOutputs {
    MLMultiArray logits;
    MLMultiArray hOut;
    MLMultiArray cOut;
};

// Gives both decoding paths one result type. The fused path can lack any of the three arrays here;
// the two-network path has checked its states already, so there only the logits can be missing.
StepOutputs requireStepOutputs(const std::optional<MLMultiArray>& logits,
                               const std::optional<MLMultiArray>& hOut,
                               const std::optional<MLMultiArray>& cOut, const char* failure) {
    if (!logits || !hOut || !cOut) {
        throw ASRError::processingFailed(failure);
    }
    return {*logits, *hOut, *cOut};
}

} // namespace

// An empty modelLoader is replaced by MLModel::load, so loadModelsLocked() can call modelLoader_
// without testing it.
StreamingNemotronAsrManager::StreamingNemotronAsrManager(
    std::optional<ml::MLModelConfiguration> configuration,
    std::optional<NemotronChunkSize> requestedChunkSize, ModelLoader modelLoader)
    : StreamingAsrManagerBase("NemotronStreaming", "StreamingNemotronAsrManager",
                              std::move(configuration))
    , requestedChunkSize_(requestedChunkSize)
    , modelLoader_(modelLoader ? std::move(modelLoader)
                               : ModelLoader([](const std::filesystem::path& folder,
                                                const ml::MLModelConfiguration& settings) {
                                     return MLModel::load(folder, settings);
                                 })) {}

StreamingNemotronAsrManager::~StreamingNemotronAsrManager() = default;

std::string StreamingNemotronAsrManager::displayName() const {
    const std::lock_guard lock(stateMutex_);
    return "Nemotron 0.6B (" + std::to_string(config_.chunkMs) + "ms)";
}

std::filesystem::path
StreamingNemotronAsrManager::prepareModelFolder(const std::filesystem::path& root,
                                                const DownloadProgressHandler& progressHandler) {
    // With no chunk size requested, the 2240 ms repository is used.
    const Repo source =
        requestedChunkSize_ ? repo(*requestedChunkSize_) : Repo::nemotronStreaming2240;
    const std::filesystem::path folder = root / folderName(source);
    // The encoder file alone decides whether to download; when it exists, the folder is used as it
    // stands.
    if (!std::filesystem::exists(folder / NemotronFiles::encoderInt8File)) {
        logger_.info("Downloading Nemotron models to " + root.string() + "...");
        DownloadUtils::downloadRepo(source, root, std::nullopt, ModelNameSet{}, progressHandler);
    } else {
        logger_.info("Using cached Nemotron models at " + folder.string());
    }
    return folder;
}

// The metadata has to be read first, because resetStates() at the end sizes the caches and decoder
// states from the configuration. A folder without metadata keeps the configuration already in
// place.
void StreamingNemotronAsrManager::loadModelsLocked(const std::filesystem::path& folder) {
    logger_.info("Loading Nemotron TorchScript models from " + folder.string() + "...");
    if (const std::filesystem::path metadata = folder / NemotronFiles::metadata;
        std::filesystem::exists(metadata)) {
        NemotronStreamingConfig loaded = NemotronStreamingConfig::fromFile(metadata);
        logger_.info("Loaded config: " + std::to_string(loaded.chunkMs) + "ms chunks, " +
                     std::to_string(loaded.chunkMelFrames) + " mel frames");
        setConfig(std::move(loaded));
    }
    const ml::MLModelConfiguration settings = mlConfiguration();
    models_.preprocessor = modelLoader_(folder / NemotronFiles::preprocessorFile, settings);
    models_.encoder = modelLoader_(folder / NemotronFiles::encoderInt8File, settings);
    models_.decoder = modelLoader_(folder / NemotronFiles::decoderFile, settings);
    models_.joint = modelLoader_(folder / NemotronFiles::jointFile, settings);
    // The fused network is optional. When it is loaded, processChunk() uses it in place of
    // separate decoder and joint calls.
    if (std::filesystem::exists(folder / NemotronFiles::decoderJointFile)) {
        models_.decoderJoint = modelLoader_(folder / NemotronFiles::decoderJointFile, settings);
        logger_.info("Loaded fused decoder_joint (B1) \u2014 merged inner-loop path enabled");
    }
    // Built before the lock is taken, so getters wait only for the pointer to be moved in.
    auto tokenizer = std::make_shared<const Tokenizer>(folder / NemotronFiles::tokenizer);
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_ = std::move(tokenizer);
    }
    resetStates();
    logger_.info("Nemotron models loaded successfully (" + std::to_string(config().chunkMs) +
                 "ms chunks).");
}

// Starts a new stream in stream_ with fresh encoder caches, no mel frames, zeroed decoder states
// and the blank as last token. Pending samples and recorded tokens are not touched; resetLocked()
// clears those itself.
void StreamingNemotronAsrManager::resetStates() {
    const NemotronStreamingConfig geometry = config();
    // The blank id is fed to the decoder as a 32-bit token, so it has to fit. The test comes
    // before the first assignment, so a refused configuration leaves stream_ as it was.
    if (geometry.blankIdx < std::numeric_limits<std::int32_t>::min() ||
        geometry.blankIdx > std::numeric_limits<std::int32_t>::max()) {
        throw ASRError::processingFailed("Blank id " + std::to_string(geometry.blankIdx) +
                                         " does not fit a 32-bit token");
    }
    EncoderCacheManager::Caches caches = EncoderCacheManager::createInitialCaches(
        {geometry.cacheChannelShape, geometry.cacheTimeShape, {1}});
    stream_.cacheChannel = std::move(caches.channel);
    stream_.cacheTime = std::move(caches.time);
    stream_.cacheLen = std::move(caches.len);
    stream_.cacheLen->setValue(0, 1);
    // Without kept mel frames, the next chunk's window takes nothing from audio heard before the
    // reset.
    stream_.melCache.reset();
    const std::vector<std::int64_t> stateShape{geometry.decoderLayers, 1, geometry.decoderHidden};
    stream_.hState =
        EncoderCacheManager::createZeroArray(stateShape, MLMultiArrayDataType::float32);
    stream_.cState =
        EncoderCacheManager::createZeroArray(stateShape, MLMultiArrayDataType::float32);
    // The decoder has no previous token at the start of a stream, so the blank takes that place.
    stream_.lastToken = static_cast<std::int32_t>(geometry.blankIdx);
}

// Doesn't take the processing mutex, so audio can be added while a chunk is being recognized. The
// samples wait until a processing call or finish() picks them up.
void StreamingNemotronAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    pending_.appendConverted(buffer, audioConverter_);
}

// The fused network is not asked for, since decoding works without it. The separate decoder and
// joint are required even when the fused one is loaded.
void StreamingNemotronAsrManager::requireRecognitionModels() const {
    if (!models_.preprocessor || !models_.encoder || !models_.decoder || !models_.joint) {
        throw ASRError(ASRError::Case::notInitialized);
    }
}

std::int64_t StreamingNemotronAsrManager::chunkSamples() const {
    const std::int64_t samples = config().chunkSamples();
    // A chunk without samples would never empty the buffer.
    if (samples <= 0) {
        throw ASRError::processingFailed("Chunk length of " + std::to_string(samples) +
                                         " samples is not positive");
    }
    return samples;
}

void StreamingNemotronAsrManager::processBufferedAudio() {
    const std::lock_guard processing(processing_);
    requireRecognitionModels();
    processPendingChunks();
}

// Returns empty text whatever was recognized; the transcript comes from the partial callback,
// getPartialTranscript() or finish(). The models are checked before the audio is added, so a call
// on an unloaded engine leaves the pending samples unchanged.
std::string StreamingNemotronAsrManager::process(const AudioPCMBuffer& buffer) {
    const std::lock_guard processing(processing_);
    requireRecognitionModels();
    pending_.appendConverted(buffer, audioConverter_);
    processPendingChunks();
    return "";
}

// Runs as many full chunks as are waiting. With a chunk length of 100 samples and 250 pending, two
// chunks run and 50 samples stay for the next call or finish().
void StreamingNemotronAsrManager::processPendingChunks() {
    const auto length = static_cast<std::size_t>(chunkSamples());
    while (const std::optional<std::vector<float>> chunk = pending_.copyFront(length)) {
        // The chunk is only a copy until this returns. If it throws, dropFront() is not reached
        // and the samples remain at the front of the buffer.
        processChunk(*chunk);
        pending_.dropFront(length);
    }
}

// Flushes the samples short of a full chunk, returns the text and empties the token lists. The
// encoder caches, decoder state, frame base and chunk count carry on, so later tokens continue on
// the same time line until a reset.
std::string StreamingNemotronAsrManager::finish() {
    const std::lock_guard processing(processing_);
    requireRecognitionModels();
    // The tokenizer is fetched before the pending samples are taken, so its absence is reported
    // while they are still in the buffer.
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer = tokenizer_;
    }
    if (!tokenizer) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    std::vector<float> remaining = pending_.takeAll();
    if (!remaining.empty()) {
        try {
            // Inside the try because it can throw as well, and by now the samples have left the
            // buffer.
            const std::int64_t length = chunkSamples();
            StreamingAsrUtils::processRemainingAudio(
                remaining, length,
                [this](const std::vector<float>& chunk) { processChunk(chunk); });
        } catch (...) {
            // Puts the samples back ahead of any that were appended in the meantime, so the audio
            // keeps its order.
            pending_.restoreFront(std::move(remaining));
            throw;
        }
    }
    // One lock covers the text and both lists, so a getter sees the tokens either all present or
    // all gone.
    const std::lock_guard lock(stateMutex_);
    std::string text = StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer);
    lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
    // A moved-from vector has no specified content, so it is cleared explicitly.
    accumulatedTokenTimings_.clear();
    accumulatedTokenIds_.clear();
    return text;
}

// finish() empties the running timings, so they are read from the list it set aside.
StreamingNemotronAsrManager::TimedTranscript StreamingNemotronAsrManager::finishWithTokenTimings() {
    std::string text = finish();
    const std::lock_guard lock(stateMutex_);
    return {std::move(text), lastFinishTokenTimings_};
}

// Returns to the start of a stream with models and configuration kept. The frame base goes back to
// 0, so token times count from zero again.
void StreamingNemotronAsrManager::resetLocked() {
    pending_.clear();
    {
        const std::lock_guard lock(stateMutex_);
        accumulatedTokenIds_.clear();
        processedChunks_ = 0;
        accumulatedTokenTimings_.clear();
        absoluteFrameBase_ = 0;
        lastFinishTokenTimings_.clear();
    }
    // A configuration that resetStates() rejects is logged instead of thrown; the pending audio
    // and results are already cleared by then.
    try {
        resetStates();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
}

// After this, the processing calls throw notInitialized until models are loaded again. Recorded
// tokens stay, but getPartialTranscript() returns empty text because the tokenizer is gone.
void StreamingNemotronAsrManager::releaseModelsLocked() {
    models_ = Models{};
    // The last token outlives the wipe of stream_; the next load sets it to the blank in
    // resetStates().
    const std::int32_t lastToken = stream_.lastToken;
    stream_ = StreamState{};
    stream_.lastToken = lastToken;
    const std::lock_guard lock(stateMutex_);
    tokenizer_.reset();
}

void StreamingNemotronAsrManager::setPartialCallback(PartialTranscriptCallback callback) {
    setPartialTranscriptCallback(std::move(callback));
}

// Decodes the whole token list on each call, so the cost grows with the tokens recorded since the
// last finish() or reset.
std::string StreamingNemotronAsrManager::getPartialTranscript() const {
    const std::lock_guard lock(stateMutex_);
    return tokenizer_ ? StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer_) : "";
}

std::vector<TokenTiming> StreamingNemotronAsrManager::getTokenTimings() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedTokenTimings_;
}

// Returns a copy, so callers never hold a reference into state that setConfig() may replace.
NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    const std::lock_guard lock(stateMutex_);
    return config_;
}

void StreamingNemotronAsrManager::setConfig(NemotronStreamingConfig config) {
    const std::lock_guard lock(stateMutex_);
    config_ = std::move(config);
}

std::int64_t StreamingNemotronAsrManager::processedChunks() const {
    const std::lock_guard lock(stateMutex_);
    return processedChunks_;
}

std::int64_t StreamingNemotronAsrManager::absoluteFrameBase() const {
    const std::lock_guard lock(stateMutex_);
    return absoluteFrameBase_;
}

// Recognizes one chunk; the callers hold the processing mutex. The last token and the states h and
// c are worked on as locals and stored in stream_ only after the last frame, so a failure while
// decoding leaves the stored decoder state at the previous chunk.
void StreamingNemotronAsrManager::processChunk(std::span<const float> samples) {
    if (!models_.preprocessor || !models_.encoder || !models_.decoder || !models_.joint ||
        !stream_.cacheChannel || !stream_.cacheTime || !stream_.cacheLen || !stream_.hState ||
        !stream_.cState) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    std::int32_t token = stream_.lastToken;
    NemotronStreamingConfig geometry;
    std::shared_ptr<const Tokenizer> tokenizer;
    std::int64_t frameBase = 0;
    {
        // Takes one consistent snapshot, then lets the models run without the lock so that getters
        // are not held up.
        const std::lock_guard lock(stateMutex_);
        geometry = config_;
        tokenizer = tokenizer_;
        frameBase = absoluteFrameBase_;
    }
    const NemotronChunkArrays::MelWindowGeometry window{
        geometry.melFeatures, geometry.preEncodeCache, geometry.totalMelFrames};

    const MLDictionaryFeatureProvider preprocessed =
        models_.preprocessor->prediction(MLDictionaryFeatureProvider(MLFeatureDictionary{
            {"audio", MLFeatureValue(NemotronChunkArrays::createAudioArray(samples))},
            {"audio_length", MLFeatureValue(MLMultiArray::int32Scalar(
                                 {1}, static_cast<std::int64_t>(samples.size())))},
        }));
    const std::optional<MLMultiArray> mel = preprocessed.multiArray("mel");
    if (!mel) {
        throw ASRError::processingFailed("Preprocessor failed to produce mel output");
    }

    // Joins the mel frames kept from the previous chunk to the new ones, giving the encoder
    // context across the chunk border. The length passed below is totalMelFrames for every chunk,
    // the first included.
    const MLMultiArray melWindow =
        NemotronChunkArrays::prependMelCache(*mel, stream_.melCache, window);
    const MLDictionaryFeatureProvider encoderOutput =
        models_.encoder->prediction(MLDictionaryFeatureProvider(MLFeatureDictionary{
            {"mel", MLFeatureValue(melWindow)},
            {"mel_length", MLFeatureValue(MLMultiArray::int32Scalar({1}, geometry.totalMelFrames))},
            {"cache_channel", MLFeatureValue(*stream_.cacheChannel)},
            {"cache_time", MLFeatureValue(*stream_.cacheTime)},
            {"cache_len", MLFeatureValue(*stream_.cacheLen)},
        }));
    EncoderCacheManager::ExtractedCaches caches = EncoderCacheManager::extractCachesFromOutput(
        encoderOutput, "cache_channel_out", "cache_time_out", "cache_len_out");
    // A cache the encoder did not return keeps its previous value.
    if (caches.channel) {
        stream_.cacheChannel = std::move(caches.channel);
    }
    if (caches.time) {
        stream_.cacheTime = std::move(caches.time);
    }
    if (caches.len) {
        stream_.cacheLen = std::move(caches.len);
    }
    const std::optional<MLMultiArray> encoded = encoderOutput.multiArray("encoded");
    // The output needs three dimensions, because the frame count is read from the third one below.
    if (!encoded || encoded->shape().size() != 3 || encoded->shape()[0] < 1) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    // Taken from this chunk's own mel, and only now, since the window above still needed the
    // frames of the previous chunk.
    stream_.melCache = NemotronChunkArrays::extractMelCache(*mel, window);

    MLMultiArray h = *stream_.hState;
    MLMultiArray c = *stream_.cState;
    const std::int64_t frames = encoded->shape()[2];
    bool emitted = false;
    // Greedy decoding: a frame may yield several tokens, and a blank moves on to the next frame.
    // If a frame predicts 17, 42 and then blank, both tokens get the same start time, and the next
    // frame starts with 42 as the previous token.
    for (std::int64_t t = 0; t < frames; ++t) {
        const MLMultiArray step = NemotronChunkArrays::extractEncoderStep(*encoded, t);
        // Counts emitted tokens only. After the tenth the loop goes to the next frame without
        // waiting for a blank.
        for (int symbols = 0; symbols < maxSymbolsPerFrame;) {
            const MLFeatureValue tokenValue(MLMultiArray::int32Scalar({1, 1}, token));
            const MLFeatureValue tokenLength(MLMultiArray::int32Scalar({1}, 1));
            std::optional<StepOutputs> outputs;
            const char* failure = nullptr;
            // The fused network gives logits and new states in one call; otherwise the decoder
            // supplies the states and the joint the logits.
            if (models_.decoderJoint) {
                failure = "Fused decoder_joint failed";
                const MLDictionaryFeatureProvider fused =
                    models_.decoderJoint->prediction(MLDictionaryFeatureProvider(
                        MLFeatureDictionary{{"token", tokenValue},
                                            {"token_length", tokenLength},
                                            {"h_in", MLFeatureValue(h)},
                                            {"c_in", MLFeatureValue(c)},
                                            {"encoder", MLFeatureValue(step)}}));
                outputs = requireStepOutputs(fused.multiArray("logits"), fused.multiArray("h_out"),
                                             fused.multiArray("c_out"), failure);
            } else {
                const MLDictionaryFeatureProvider predicted = models_.decoder->prediction(
                    MLDictionaryFeatureProvider(MLFeatureDictionary{{"token", tokenValue},
                                                                    {"token_length", tokenLength},
                                                                    {"h_in", MLFeatureValue(h)},
                                                                    {"c_in", MLFeatureValue(c)}}));
                const std::optional<MLMultiArray> decoderOut = predicted.multiArray("decoder_out");
                const std::optional<MLMultiArray> hOut = predicted.multiArray("h_out");
                const std::optional<MLMultiArray> cOut = predicted.multiArray("c_out");
                if (!decoderOut || !hOut || !cOut) {
                    throw ASRError::processingFailed("Decoder failed");
                }
                failure = "Joint failed";
                const MLDictionaryFeatureProvider joined =
                    models_.joint->prediction(MLDictionaryFeatureProvider(MLFeatureDictionary{
                        {"encoder", MLFeatureValue(step)},
                        {"decoder",
                         MLFeatureValue(NemotronChunkArrays::sliceDecoderOutput(*decoderOut))}}));
                outputs = requireStepOutputs(joined.multiArray("logits"), hOut, cOut, failure);
            }
            const std::int64_t best = NemotronChunkArrays::argMax(outputs->logits, failure);
            // On a blank, the new states are discarded and the token stays, so the next frame is
            // predicted from the state after the last real token. Storing them here would advance
            // the decoder without a token.
            if (best == geometry.blankIdx) {
                break;
            }
            TokenTiming timing;
            // An id the tokenizer doesn't know is still recorded, with empty text.
            timing.token = tokenizer ? tokenizer->rawToken(best).value_or("") : "";
            timing.tokenId = best;
            // Frames are counted from the start of the stream. With a frame base of 100, a token
            // in frame 3 starts at 103 × 0.08 = 8.24 s and ends at 8.32 s. The confidence is a
            // constant, not computed from the logits.
            timing.startTime = static_cast<double>(frameBase + t) * secondsPerEncoderFrame;
            timing.endTime = timing.startTime + secondsPerEncoderFrame;
            timing.confidence = 1.0F;
            {
                // Both lists grow under one lock, so they stay equally long for a getter that
                // reads them in the middle of a chunk.
                const std::lock_guard lock(stateMutex_);
                accumulatedTokenIds_.push_back(best);
                accumulatedTokenTimings_.push_back(std::move(timing));
            }
            emitted = true;
            token = static_cast<std::int32_t>(best);
            h = outputs->hOut;
            c = outputs->cOut;
            ++symbols;
        }
    }

    std::string transcript;
    PartialTranscriptCallback callback;
    {
        const std::lock_guard lock(stateMutex_);
        // Advances by all frames of the chunk, with or without tokens, so silence counts in later
        // token times. After a first chunk of 7 frames, the next one starts at 7 × 0.08 = 0.56 s.
        absoluteFrameBase_ += frames;
        // The callback and text are only collected here, and only if this chunk added a token. The
        // call waits until the lock is released, because the getters a callback may use take the
        // same mutex.
        if (emitted && partialCallback_ && tokenizer) {
            callback = partialCallback_;
            transcript = StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer);
        }
    }
    // Stored before the callback runs, so an exception from it cannot leave the decoder state
    // behind the tokens already recorded.
    stream_.lastToken = token;
    stream_.hState = std::move(h);
    stream_.cState = std::move(c);
    if (callback) {
        callback(transcript);
    }
    // Counted last, so a callback reading the counter sees the number of chunks before this one.
    const std::lock_guard lock(stateMutex_);
    ++processedChunks_;
}

} // namespace kestrune
