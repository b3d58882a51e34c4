/*
 * Collects audio and recognizes it in one go when finish() is called, or recognizes samples passed
 * directly to transcribe(). Both paths lead to transcribeLocked(), which cuts the samples into
 * overlapping windows, decodes each one independently, merges the token lists and turns the ids
 * into text. processing_ must be held throughout, since the windows share one decoder and one set
 * of models. stateMutex_ guards just the sample buffer, the last transcript and the callback, so
 * appending goes on during recognition.
 */
#include "UnifiedAsrManager.h"

#include "Kestrune/ASR/Parakeet/Streaming/Tokenizer.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "UnifiedModelOutputs.h"

#include <algorithm>
#include <utility>

namespace kestrune {
namespace {

namespace Files = ModelNames::ParakeetUnified;
using TokenTuple = ChunkProcessor::TokenTuple;

// Samples the preprocessor takes per window: 15 s.
std::int64_t preprocessorSamples(const UnifiedConfig& config) {
    return config.sampleRate * 15;
}

} // namespace

UnifiedAsrManager::UnifiedAsrManager(std::optional<ml::MLModelConfiguration> configuration,
                                     UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision,
                                     ModelLoader modelLoader)
    : StreamingAsrManagerBase(std::string(LoggerCategories::unifiedAsrManager), "UnifiedAsrManager",
                              std::move(configuration))
    , config_(config)
    , encoderPrecision_(encoderPrecision)
    , layout_{config}
    , modelLoader_(UnifiedModelSet::loaderOrDefault(std::move(modelLoader))) {}

UnifiedAsrManager::~UnifiedAsrManager() = default;

std::string UnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (offline 15s batch)";
}

std::filesystem::path
UnifiedAsrManager::prepareModelFolder(const std::filesystem::path& root,
                                      const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder = root / folderName(Repo::parakeetUnified);
    // Checks for the offline encoder, a different file from the one the streaming manager looks
    // for, so each manager can trigger its own download into the shared folder.
    if (std::filesystem::exists(folder / Files::offlineEncoderFile(encoderPrecision_))) {
        logger_.info("Using cached Parakeet Unified offline models at " + folder.string());
    } else {
        logger_.info("Downloading Parakeet Unified offline models to " + root.string() + "...");
        const std::string_view variant =
            encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? "offline-fp16" : "offline";
        DownloadUtils::downloadRepo(Repo::parakeetUnified, root, variant, ModelNameSet{},
                                    progressHandler);
    }
    return folder;
}

void UnifiedAsrManager::loadModelsLocked(const std::filesystem::path& folder) {
    logger_.info("Loading Parakeet Unified offline TorchScript models from " + folder.string() +
                 "...");
    models_.load(folder, Files::offlineEncoderFile(encoderPrecision_), encoderPrecision_,
                 mlConfiguration(), modelLoader_);
    // A vocabulary that fails to load leaves no tokenizer and no decoder.
    tokenizer_.reset();
    rnntDecoder_.reset();
    tokenizer_ = std::make_shared<const Tokenizer>(folder / Files::vocab);
    // Needs the models loaded above, as it is constructed from their decoder and joint models.
    rnntDecoder_ =
        std::make_unique<UnifiedRnntDecoder>(*models_.decoder, *models_.jointDecision, config_);
    logger_.info("Parakeet Unified offline models loaded (15 s window, 2 s overlap).");
}

void UnifiedAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    const std::vector<float> converted = audioConverter_.resampleBuffer(buffer);
    appendSamples(converted);
}

void UnifiedAsrManager::appendSamples(const std::vector<float>& samples) {
    const std::lock_guard lock(stateMutex_);
    bufferedSamples_.insert(bufferedSamples_.end(), samples.begin(), samples.end());
}

void UnifiedAsrManager::processBufferedAudio() {}

std::string UnifiedAsrManager::finish() {
    const std::lock_guard processing(processing_);
    std::vector<float> samples;
    {
        const std::lock_guard lock(stateMutex_);
        // A copy, not a move: if recognition throws, the buffer is still complete. Appending only
        // adds at the end, so the first samples.size() entries remain the recognized ones. If 1000
        // samples are copied and 200 arrive meanwhile, the erase below leaves those 200.
        samples = bufferedSamples_;
    }
    std::string text = transcribeLocked(samples);
    PartialTranscriptCallback callback;
    {
        const std::lock_guard lock(stateMutex_);
        // Audio appended while recognizing stays for the next finish().
        bufferedSamples_.erase(bufferedSamples_.begin(),
                               bufferedSamples_.begin() + static_cast<long>(samples.size()));
        lastTranscript_ = text;
        callback = partialCallback_;
    }
    // Runs without stateMutex_, so the listener may call getPartialTranscript() and already gets
    // the new text. processing_ is still held.
    if (callback) {
        callback(text);
    }
    return text;
}

std::string UnifiedAsrManager::transcribe(const std::vector<float>& samples) {
    const std::lock_guard processing(processing_);
    return transcribeLocked(samples);
}

std::string UnifiedAsrManager::transcribe(const AudioPCMBuffer& buffer) {
    // Resampling happens before processing_ is taken, in the overload called below.
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return transcribe(samples);
}

// The caller must hold processing_. Empty input gives no windows, and the tokenizer then decodes
// an empty id list.
std::string UnifiedAsrManager::transcribeLocked(const std::vector<float>& samples) {
    if (!tokenizer_) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    // Used only to merge the windows' token lists.
    const ChunkProcessor merger(std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}), 0,
                                ChunkProcessor::defaultOverlapSeconds,
                                ChunkProcessor::defaultMelContextSamples,
                                ChunkProcessor::defaultNoMelWarmupPrefixFrames);
    // The merger's helper takes a map with int keys, so the tokenizer's entries are copied over
    // with narrowed ids.
    TdtVocabulary vocabulary;
    for (const auto& [id, piece] : tokenizer_->idToToken()) {
        vocabulary.emplace(static_cast<int>(id), piece);
    }
    const auto spliceSafe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    const auto total = static_cast<std::int64_t>(samples.size());
    std::vector<TokenTuple> merged;
    for (const std::int64_t start : layout_.chunkStarts(total)) {
        const std::int64_t end = std::min(total, start + layout_.windowSamples());
        std::vector<TokenTuple> tokens = transcribeWindow(samples, start, end);
        // Lists are merged from left to right. While nothing has been recognized yet, as after
        // leading silence, the new list is taken over as it is.
        merged =
            merged.empty() ? std::move(tokens) : merger.mergeChunks(merged, tokens, spliceSafe);
    }
    // The sort must be stable: an RNN-T decoder can emit several tokens on one frame, and these
    // have to keep their order of emission for the text to read correctly.
    std::ranges::stable_sort(merged, {}, &TokenTuple::timestamp);
    std::vector<std::int64_t> ids;
    ids.reserve(merged.size());
    for (const TokenTuple& token : merged) {
        ids.push_back(token.token);
    }
    return tokenizer_->decode(ids);
}

std::vector<TokenTuple> UnifiedAsrManager::transcribeWindow(const std::vector<float>& samples,
                                                            std::int64_t chunkStart,
                                                            std::int64_t chunkEnd) {
    if (!models_.preprocessor || !models_.encoder || !rnntDecoder_) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    const std::int64_t count = chunkEnd - chunkStart;
    // The model input is a fixed 15 s, while a window is rounded down to whole frames and so
    // always fits. At 16 kHz with 1280-sample frames, the input holds 240000 samples and a window
    // at most 239360; the rest stays zero.
    ml::MLMultiArray audio({1, preprocessorSamples(config_)}, ml::MLMultiArrayDataType::float32);
    audio.reset(0);
    std::copy(samples.begin() + chunkStart, samples.begin() + chunkEnd,
              reinterpret_cast<float*>(audio.dataPointer()));
    const UnifiedModelOutputs::Encoded encoded =
        UnifiedModelOutputs::encode(*models_.preprocessor, *models_.encoder, audio, count);
    // Each window starts from a fresh decoder state, so the overlap is decoded twice independently
    // and the merge reconciles the two results.
    rnntDecoder_->reset();
    // The last argument is the window's first frame, which puts all windows on one time scale for
    // merging and sorting. Starts are multiples of the frame length, so the division is exact:
    // 207360 / 1280 is 162.
    const std::vector<UnifiedRnntDecoder::Emission> emissions = rnntDecoder_->decode(
        encoded.encoder, 0, encoded.validFrames, chunkStart / config_.frameSamples);
    std::vector<TokenTuple> tokens;
    tokens.reserve(emissions.size());
    for (const UnifiedRnntDecoder::Emission& emission : emissions) {
        tokens.push_back({.token = emission.token,
                          .timestamp = emission.frame,
                          .confidence = emission.prob,
                          .duration = 0});
    }
    return tokens;
}

// Drops the audio and the last transcript but keeps the models and vocabulary, so recognition can
// continue without loading again.
void UnifiedAsrManager::resetLocked() {
    {
        const std::lock_guard lock(stateMutex_);
        bufferedSamples_.clear();
        lastTranscript_.clear();
    }
    if (rnntDecoder_) {
        rnntDecoder_->reset();
    }
}

// Without a tokenizer, transcribeLocked() throws notInitialized. Audio already buffered is kept.
void UnifiedAsrManager::releaseModelsLocked() {
    models_ = UnifiedModelSet{};
    rnntDecoder_.reset();
    tokenizer_.reset();
}

std::string UnifiedAsrManager::getPartialTranscript() const {
    const std::lock_guard lock(stateMutex_);
    return lastTranscript_;
}

} // namespace kestrune
