/*
 * Turns queued audio into text chunk by chunk and confirms when an utterance has ended.
 * appendAudio() only queues samples; processBufferedAudio() and finish() send windows through
 * processChunkAndDecode(), which computes mel features, runs the encoder and the RNNT decoder, and
 * has recordChunk() store the tokens and track the end of utterance. Models, caches and the
 * prepared encoder run are used under processing_, while transcript, counters, tokenizer and
 * callbacks sit behind stateMutex_, so getters need not wait for an inference. Models must be
 * loaded or handed in before a chunk can be processed.
 */
#include "StreamingEouAsrManager.h"

#include "EncoderCacheManager.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/JsonFields.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "StreamingAsrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestrune {
namespace {

constexpr std::int64_t sampleRate = 16000;
constexpr std::int64_t melBands = 128;
constexpr std::string_view fusedModelFile = "decoder_joint_decision_fused.mlmodelc";
constexpr std::string_view baseFolderName = "parakeet-eou-streaming";
// The shapes from which the encoder's initial caches are created. They have to fit the cache
// inputs of the encoder model, so they change only together with it.
const EncoderCacheManager::CacheConfig cacheConfig{
    {17, 1, 70, 512},
    {17, 1, 512, 8},
    {1},
};

// Only the exact value "1" switches the fused model on; "true" or "01" leaves it off. The variable
// is read again at each load from a folder.
bool fusedDecoderRequested() {
    const char* value = std::getenv("KESTR_EOU_FUSED");
    return value != nullptr && std::string_view(value) == "1";
}

// A relative XDG_DATA_HOME does not count, as the XDG base directory specification asks for
// absolute paths; the answer then depends on a non-empty HOME.
bool hasDataFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME");
        dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
        return true;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0';
}

} // namespace

StreamingEouAsrManager::StreamingEouAsrManager(ml::MLModelConfiguration configuration,
                                               StreamingChunkSize chunkSize,
                                               std::int64_t eouDebounceMs, bool debugFeatures)
    : StreamingAsrManagerBase("StreamingEOU", "StreamingEouAsrManager", std::move(configuration))
    , chunkSize_(chunkSize)
    , debugFeatures_(debugFeatures)
    , eouDebounceMs_(eouDebounceMs) {
    logger_.info("Initialized with chunk size: " + std::to_string(durationMs(chunkSize_)) +
                 "ms, EOU debounce: " + std::to_string(eouDebounceMs_) + "ms");
}

std::string StreamingEouAsrManager::displayName() const {
    // Shows the window length, not the advance per chunk, so ms320 appears as 630ms.
    return "Parakeet EOU 120M (" + std::to_string(durationMs(chunkSize_)) + "ms)";
}

bool StreamingEouAsrManager::eouDetected() const {
    const std::lock_guard lock(stateMutex_);
    return eouDetected_;
}

std::int64_t StreamingEouAsrManager::eouDebounceMs() const {
    const std::lock_guard lock(stateMutex_);
    return eouDebounceMs_;
}

void StreamingEouAsrManager::setEouDebounceMs(std::int64_t milliseconds) {
    const std::lock_guard lock(stateMutex_);
    eouDebounceMs_ = milliseconds;
}

// Empty when the environment names no data folder. That is checked first, so the package's models
// directory is not asked for in that case.
std::optional<std::filesystem::path> StreamingEouAsrManager::defaultBaseFolder() {
    if (!hasDataFolder()) {
        return std::nullopt;
    }
    return ml::MLModelConfigurationUtils::defaultModelsDirectory() / baseFolderName;
}

// A given directory is used as it is, without baseFolderName below it. With neither a directory
// nor a data folder the load stops here, before any file is looked up or downloaded.
std::filesystem::path
StreamingEouAsrManager::modelsRoot(const std::optional<std::filesystem::path>& directory) const {
    const std::optional<std::filesystem::path> baseFolder =
        directory ? directory : defaultBaseFolder();
    if (!baseFolder) {
        logger_.error("No data folder for the models: neither XDG_DATA_HOME nor HOME is set");
        throw ASRError(ASRError::Case::modelLoadFailed);
    }
    return *baseFolder;
}

std::filesystem::path
StreamingEouAsrManager::prepareModelFolder(const std::filesystem::path& baseFolder,
                                           const DownloadProgressHandler& progressHandler) {
    const Repo modelRepo = repo(chunkSize_);
    const std::filesystem::path modelFolder = baseFolder / folderName(modelRepo);
    bool complete = true;
    // One missing entry is enough to request the whole repository. Only existence is tested, so a
    // file that is present but damaged shows up later, when it is loaded.
    for (const std::string& name : ModelNames::ParakeetEOU::requiredModels()) {
        if (!std::filesystem::exists(modelFolder / name)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        logger_.info("Using cached Parakeet EOU models at " + modelFolder.string());
    } else {
        logger_.info("Downloading Parakeet EOU models to " + baseFolder.string() + "...");
        // The download gets the base folder, not modelFolder, so the returned path relies on
        // downloadRepo() placing the files under folderName(modelRepo).
        DownloadUtils::downloadRepo(modelRepo, baseFolder, std::nullopt, {}, progressHandler);
    }
    return modelFolder;
}

void StreamingEouAsrManager::loadModelsLocked(const std::filesystem::path& folder) {
    logger_.info("Loading TorchScript models from " + folder.string() + "...");
    // The prepared encoder run belongs to the encoder being replaced.
    encoderRun_.reset();
    const ml::MLModelConfiguration modelConfiguration = configuration();
    namespace names = ModelNames::ParakeetEOU;
    streamingEncoder_ = ml::MLModel::load(folder / names::encoderFile, modelConfiguration);
    decoder_ = ml::MLModel::load(folder / names::decoderFile, modelConfiguration);
    joint_ = ml::MLModel::load(folder / names::jointFile, modelConfiguration);
    // The vocabulary is read before stateMutex_ is taken, so getters are held up only for the
    // pointer swap and not for the file access.
    auto tokenizer = std::make_shared<const Tokenizer>(folder / names::vocab);
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_ = std::move(tokenizer);
    }

    // The fused model is optional: when it is requested but absent from the folder, a warning is
    // logged and the decoder gets no fused model. A fused model that exists but fails to load
    // makes the whole load fail.
    std::optional<ml::MLModel> fusedModel;
    if (fusedDecoderRequested()) {
        const std::filesystem::path fusedFolder = folder / fusedModelFile;
        if (std::filesystem::exists(fusedFolder)) {
            fusedModel = ml::MLModel::load(fusedFolder, modelConfiguration);
            logger_.info("KESTR_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per "
                         "RNNT step)");
        } else {
            logger_.warning("KESTR_EOU_FUSED=1 set but " + std::string(fusedModelFile) +
                            " not found in " + folder.string() +
                            "; using reference decoder+joint path");
        }
    }
    completeLoading(std::move(fusedModel));
}

// Takes models that are already in memory and ends in the same completeLoading() as a load from a
// folder. KESTR_EOU_FUSED plays no part here; the caller decides by passing a fused model or
// nothing.
void StreamingEouAsrManager::useModels(ml::MLModel streamingEncoder, ml::MLModel decoder,
                                       ml::MLModel joint, Tokenizer tokenizer,
                                       std::optional<ml::MLModel> fusedModel) {
    const std::lock_guard processing(processing_);
    encoderRun_.reset();
    streamingEncoder_ = std::move(streamingEncoder);
    decoder_ = std::move(decoder);
    joint_ = std::move(joint);
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_ = std::make_shared<const Tokenizer>(std::move(tokenizer));
    }
    completeLoading(std::move(fusedModel));
}

// Needs decoder_ and joint_ to be set, as both are dereferenced. Audio queued before the load is
// discarded, so recognition starts with samples appended after it.
void StreamingEouAsrManager::completeLoading(std::optional<ml::MLModel> fusedModel) {
    rnntDecoder_.emplace(*decoder_, *joint_, std::move(fusedModel));
    resetModelStates();
    audioBuffer_.clear();
    logger_.info("Models loaded successfully.");
}

// Gives the encoder fresh caches for a new stream. The prepared run must go first because it was
// built with the old cache arrays as inputs and output backings; if it were kept, the next chunk
// would not use the new arrays.
void StreamingEouAsrManager::resetModelStates() {
    encoderRun_.reset();
    preCache_ = EncoderCacheManager::createZeroArray({1, melBands, preCacheSize(chunkSize_)},
                                                     ml::MLMultiArrayDataType::float32);
    EncoderCacheManager::Caches caches = EncoderCacheManager::createInitialCaches(cacheConfig);
    cacheLastChannel_ = std::move(caches.channel);
    cacheLastTime_ = std::move(caches.time);
    cacheLastChannelLen_ = std::move(caches.len);
}

void StreamingEouAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    audioBuffer_.appendConverted(buffer, audioConverter_);
}

// The returned string is always empty. Text reaches the caller through the callbacks,
// getPartialTranscript() or finish().
std::string StreamingEouAsrManager::process(const AudioPCMBuffer& audioBuffer) {
    appendAudio(audioBuffer);
    processBufferedAudio();
    return {};
}

void StreamingEouAsrManager::processBufferedAudio() {
    const std::lock_guard processing(processing_);
    const auto length = static_cast<std::size_t>(chunkSamples(chunkSize_));
    const auto shift = static_cast<std::size_t>(shiftSamples(chunkSize_));
    // The window is copied, processed and only then dropped by the shift, so a chunk that throws
    // stays pending. With ms160 and 5000 samples, windows start at 0 and 1280, and the loop ends
    // with 2440 samples left, fewer than the 2560 it needs. The overlap comes from dropping 1280
    // samples and not the full window.
    while (const std::optional<std::vector<float>> chunk = audioBuffer_.copyFront(length)) {
        processChunkAndDecode(*chunk);
        audioBuffer_.dropFront(shift);
    }
}

std::string StreamingEouAsrManager::finish() {
    const std::lock_guard processing(processing_);
    // Only one chunk is processed from here, so full windows should be drained with
    // processBufferedAudio() first. What remains can include overlap: after exactly 10080 samples
    // with ms320, 4960 are still pending and get padded with 5120 zeros.
    std::vector<float> remaining = audioBuffer_.takeAll();
    try {
        const StreamingAsrUtils::ChunkProcessor processChunk =
            [this](const std::vector<float>& chunk) {
                processChunkAndDecode(chunk);
            };
        StreamingAsrUtils::processRemainingAudio(remaining, chunkSamples(chunkSize_), processChunk);
    } catch (...) {
        // Puts the samples back ahead of whatever appendAudio() queued in the meantime, so the
        // stream order holds and finish() can be called again.
        audioBuffer_.restoreFront(std::move(remaining));
        throw;
    }
    // Taken only after the chunk has run, because recordChunk() locks the same non-recursive
    // mutex.
    const std::lock_guard lock(stateMutex_);
    if (!tokenizer_) {
        return {};
    }
    std::string text = StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer_);
    // Clears the results but not the chunk and sample counters, so the times of later tokens
    // continue on the same stream timeline until a reset.
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    return text;
}

// Queues zeros as if they had been recorded, for example to let the end-of-utterance debounce run
// out. The count is cut to whole samples: 0.5 seconds gives 8000. Nothing is processed until the
// next processing call.
void StreamingEouAsrManager::injectSilence(double seconds) {
    const double samples = std::trunc(seconds * static_cast<double>(sampleRate));
    // 2^63 is the first double beyond every 64-bit count.
    constexpr double countLimit = 9223372036854775808.0;
    // These checks come before the cast because converting a NaN, infinite or too large double to
    // an integer is undefined. The sign is tested on seconds, since a tiny negative value such as
    // -0.00001 truncates to -0 samples and would pass a test on the count.
    if (!std::isfinite(samples) || seconds < 0.0 || samples >= countLimit ||
        samples > static_cast<double>(std::vector<float>().max_size())) {
        logger_.warning("Refusing to inject " + FloatText::decimal(seconds) + "s of silence");
        throw ASRError(ASRError::Case::invalidAudioData);
    }
    const std::vector<float> silence(static_cast<std::size_t>(samples), 0.0F);
    audioBuffer_.append(silence);
}

void StreamingEouAsrManager::resetLocked() {
    audioBuffer_.clear();
    debugFeatureBuffer_.clear();
    {
        // Held only while the fields are cleared, so getters see either the old stream or the
        // empty one and do not wait for the new cache arrays.
        const std::lock_guard lock(stateMutex_);
        accumulatedTokenIds_.clear();
        accumulatedTokenTimestampsMs_.clear();
        accumulatedRawTokenStrings_.clear();
        accumulatedEouTimestampsMs_.clear();
        processedChunks_ = 0;
        totalSamplesProcessed_ = 0;
        eouDetected_ = false;
        eouFirstDetectedAt_.reset();
    }
    // A failure here is logged and not passed on, so the decoder state below is still reset.
    try {
        resetModelStates();
    } catch (const std::exception& error) {
        logger_.warning(std::string("Could not reset the encoder caches: ") + error.what());
    }
    if (rnntDecoder_) {
        rnntDecoder_->resetState();
    }
}

void StreamingEouAsrManager::releaseModelsLocked() {
    streamingEncoder_.reset();
    decoder_.reset();
    joint_.reset();
    rnntDecoder_.reset();
    encoderRun_.reset();
    preCache_.reset();
    cacheLastChannel_.reset();
    cacheLastTime_.reset();
    cacheLastChannelLen_.reset();
    // The getters read tokenizer_ under this lock. Once it is gone, getPartialTranscript() returns
    // an empty string.
    const std::lock_guard lock(stateMutex_);
    tokenizer_.reset();
}

void StreamingEouAsrManager::setPartialCallback(TextCallback callback) {
    setPartialTranscriptCallback(std::move(callback));
}

void StreamingEouAsrManager::setEouCallback(TextCallback callback) {
    const std::lock_guard lock(stateMutex_);
    eouCallback_ = std::move(callback);
}

std::string StreamingEouAsrManager::getPartialTranscript() const {
    const std::lock_guard lock(stateMutex_);
    if (!tokenizer_) {
        return {};
    }
    return StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer_);
}

std::vector<std::int64_t> StreamingEouAsrManager::getTokenTimestampsMs() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::getRawTokenStrings() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedRawTokenStrings_;
}

std::vector<std::int64_t> StreamingEouAsrManager::getEouTimestampsMs() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedEouTimestampsMs_;
}

// Writes the mel values gathered so far as indented JSON, replacing an existing file. The buffer
// fills only when debugFeatures_ is set and is not emptied by saving, so a second call writes the
// earlier values again along with the new ones.
void StreamingEouAsrManager::saveDebugFeatures(const std::filesystem::path& file) {
    const std::lock_guard processing(processing_);
    nlohmann::json document = nlohmann::json::object();
    document["mel_features"] = JsonFields::floatArray(debugFeatureBuffer_);
    document["count"] = debugFeatureBuffer_.size();
    const std::string text = document.dump(2);
    std::ofstream output;
    // Set before open(), so a file that cannot be opened throws as well. The explicit close() lets
    // a failed final flush throw too, which the stream's destructor would swallow.
    output.exceptions(std::ios::failbit | std::ios::badbit);
    output.open(file, std::ios::binary | std::ios::trunc);
    output.write(text.data(), static_cast<std::streamsize>(text.size()));
    output.close();
    logger_.info("Dumped " + std::to_string(debugFeatureBuffer_.size()) + " features to " +
                 file.string());
}

// Returns the prepared encoder call for this number of mel frames. Chunks of one size give the
// same frame count, so the first builds the run and later ones reuse it, overwriting only its
// input arrays. That reuse needs the feature values to share storage with the arrays kept in
// EncoderRun.
StreamingEouAsrManager::EncoderRun& StreamingEouAsrManager::encoderRun(std::int64_t frames) {
    if (encoderRun_ && encoderRun_->audioSignal.shape().back() == frames) {
        return *encoderRun_;
    }
    encoderRun_.reset();
    ml::MLMultiArray audioSignal({1, melBands, frames}, ml::MLMultiArrayDataType::float32);
    ml::MLMultiArray audioLength({1}, ml::MLMultiArrayDataType::int32);
    const ml::MLDictionaryFeatureProvider inputs(ml::MLFeatureDictionary{
        {"audio_signal", ml::MLFeatureValue(audioSignal)},
        {"audio_length", ml::MLFeatureValue(audioLength)},
        {"pre_cache", ml::MLFeatureValue(*preCache_)},
        {"cache_last_channel", ml::MLFeatureValue(*cacheLastChannel_)},
        {"cache_last_time", ml::MLFeatureValue(*cacheLastTime_)},
        {"cache_last_channel_len", ml::MLFeatureValue(*cacheLastChannelLen_)},
    });
    // The new caches the model reports are written over the current ones,
    // which is how they replace them; caches it does not report stay.
    ml::MLPredictionOptions options;
    const auto& outputs = streamingEncoder_->modelDescription().outputs;
    const std::pair<const char*, const ml::MLMultiArray*> backings[] = {
        {"new_pre_cache", &*preCache_},
        {"new_cache_last_channel", &*cacheLastChannel_},
        {"new_cache_last_time", &*cacheLastTime_},
        {"new_cache_last_channel_len", &*cacheLastChannelLen_},
    };
    for (const auto& [name, cache] : backings) {
        // Only outputs that the model describes get a backing, so an encoder without one of these
        // cache outputs can still be run.
        const bool described = std::any_of(outputs.begin(), outputs.end(),
                                           [&](const auto& output) { return output.name == name; });
        if (described) {
            options.outputBackings.emplace(name, *cache);
        }
    }
    ml::MLPreparedPrediction prediction(*streamingEncoder_, inputs, options);
    encoderRun_.emplace(
        EncoderRun{std::move(audioSignal), std::move(audioLength), std::move(prediction)});
    return *encoderRun_;
}

// Runs one window through the whole pipeline. The caller must hold processing_, because the
// caches, the encoder run and the decoder state all carry over from one chunk to the next;
// skipping or reordering chunks would break that context.
void StreamingEouAsrManager::processChunkAndDecode(const std::vector<float>& chunk) {
    if (!streamingEncoder_ || !preCache_ || !cacheLastChannel_ || !cacheLastTime_ ||
        !cacheLastChannelLen_ || !rnntDecoder_) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    const AudioMelSpectrogram::FlatResult mel = melProcessor_.computeFlat(chunk, 0.0F);
    EncoderRun& run = encoderRun(mel.numFrames);
    // The signal array was sized from the same numFrames, so the copy fits as long as the mel
    // result holds 128 values per frame. The length is written for each chunk because the run is
    // reused.
    std::copy(mel.mel.begin(), mel.mel.end(),
              reinterpret_cast<float*>(run.audioSignal.dataPointer()));
    *reinterpret_cast<std::int32_t*>(run.audioLength.dataPointer()) = mel.melLength;
    if (debugFeatures_) {
        debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), mel.mel.begin(), mel.mel.end());
    }

    run.prediction.run();
    const ml::MLMultiArray* encoded = run.prediction.output("encoded_output");
    if (encoded == nullptr) {
        throw ASRError::processingFailed("Missing encoder output");
    }
    const ml::MLMultiArray encoderOutput = *encoded;
    // Only the first validOutputLen() encoder frames are decoded, for example 2 with ms160. The
    // frames after them are look-ahead, and the following windows cover that audio again.
    const RnntDecoder::DecodeResult result =
        rnntDecoder_->decodeWithEOU(encoderOutput, 0, 0, validOutputLen(chunkSize_));

    // The callbacks run after recordChunk() has released stateMutex_, so they may call getters
    // such as getPartialTranscript(), which would deadlock if the lock were still held.
    // processing_ is still held at this point.
    const ChunkNotifications notes = recordChunk(result);
    if (notes.partialText && notes.partialCallback) {
        notes.partialCallback(*notes.partialText);
    }
    if (notes.eouText && notes.eouCallback) {
        notes.eouCallback(*notes.eouText);
    }
}

// Stores a chunk's results in one locked step and returns copies of the callbacks and texts to
// deliver. The new ids go in first so that the decoded texts include them, and the chunk counter
// goes up last because the timestamps and log lines need the index of the current chunk.
StreamingEouAsrManager::ChunkNotifications
StreamingEouAsrManager::recordChunk(const RnntDecoder::DecodeResult& result) {
    ChunkNotifications notes;
    const std::lock_guard lock(stateMutex_);
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), result.tokenIds.begin(),
                                result.tokenIds.end());
    if (tokenizer_ && !result.tokenIds.empty()) {
        for (const std::int64_t id : result.tokenIds) {
            accumulatedRawTokenStrings_.push_back(
                tokenizer_->piece(id).value_or("<id:" + std::to_string(id) + ">"));
        }
    }
    if (!result.tokenFrames.empty()) {
        // Frames are counted from the start of the chunk, so the frames decoded in earlier chunks
        // are added. With ms160, frame 1 of the chunk at index 3 becomes (3 × 2 + 1) × 40 = 280
        // ms.
        const std::vector<std::int64_t> times =
            computeTokenTimestampsMs(processedChunks_ * validOutputLen(chunkSize_),
                                     result.tokenFrames, tokenFrameDurationMs(chunkSize_));
        accumulatedTokenTimestampsMs_.insert(accumulatedTokenTimestampsMs_.end(), times.begin(),
                                             times.end());
    }
    if (partialCallback_ && tokenizer_ && !result.tokenIds.empty()) {
        notes.partialText = StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer_);
        notes.partialCallback = partialCallback_;
    }
    // Advances by the shift and not the window, so overlapping samples count once. This must
    // precede trackEndOfUtterance(), which takes the total as the stream position after this
    // chunk.
    totalSamplesProcessed_ += shiftSamples(chunkSize_);
    trackEndOfUtterance(result, notes);
    ++processedChunks_;
    return notes;
}

// Debounces the decoder's end marker; it runs with stateMutex_ already held and must not lock it
// again. The marker has to appear in consecutive chunks without tokens, and a chunk with tokens or
// without the marker restarts the wait.
void StreamingEouAsrManager::trackEndOfUtterance(const RnntDecoder::DecodeResult& result,
                                                 ChunkNotifications& notes) {
    if (!result.eouDetected || !result.tokenIds.empty()) {
        eouFirstDetectedAt_.reset();
        return;
    }
    if (!eouFirstDetectedAt_) {
        eouFirstDetectedAt_ = totalSamplesProcessed_;
        logger_.debug("EOU candidate at chunk " + std::to_string(processedChunks_) +
                      ", starting debounce timer");
    }
    // The first candidate chunk measures 0 ms, since the timer starts at its end. With ms160 each
    // further chunk adds 80 ms, so a debounce of 1280 ms is met 16 chunks later, and a debounce of
    // 0 confirms at once. After a confirmation eouDetected_ blocks further ones until
    // resetLocked() clears it.
    const std::int64_t silenceMs =
        (totalSamplesProcessed_ - *eouFirstDetectedAt_) * 1000 / sampleRate;
    if (silenceMs < eouDebounceMs_ || eouDetected_) {
        return;
    }
    eouDetected_ = true;
    logger_.info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " after " +
                 std::to_string(silenceMs) + "ms silence");
    // Records the position at which the end was confirmed, debounce included, not the moment the
    // speech stopped: 32000 samples give 2000 ms.
    accumulatedEouTimestampsMs_.push_back(totalSamplesProcessed_ * 1000 / sampleRate);
    if (eouCallback_ && tokenizer_) {
        notes.eouText = StreamingAsrUtils::decodeTokens(accumulatedTokenIds_, *tokenizer_);
        notes.eouCallback = eouCallback_;
    }
}

std::vector<std::int64_t>
StreamingEouAsrManager::computeTokenTimestampsMs(std::int64_t baseFrame,
                                                 const std::vector<std::int64_t>& tokenFrames,
                                                 std::int64_t frameDurationMs) {
    std::vector<std::int64_t> times;
    times.reserve(tokenFrames.size());
    for (const std::int64_t frame : tokenFrames) {
        times.push_back((baseFrame + frame) * frameDurationMs);
    }
    return times;
}

} // namespace kestrune
