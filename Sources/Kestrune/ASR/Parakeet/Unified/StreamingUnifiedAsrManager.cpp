/*
 * Runs streaming recognition over a sliding window of buffered audio. Appended samples go into a
 * buffer addressed by absolute stream position; runWindows() asks the windower for the next
 * window, encodes it, decodes the frames not decoded before, records tokens, text and timings,
 * then trims the buffer. The windower's counters, samplesGlobalStart_ and the decoder state
 * describe one stream position, so they are reset together. processing_ is held for a whole run,
 * while stateMutex_ is taken only briefly around the shared buffer and results, so audio can be
 * appended while a model runs.
 */
#include "StreamingUnifiedAsrManager.h"

#include "Kestrune/ASR/Parakeet/Streaming/Tokenizer.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/SentencePieceText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "UnifiedModelOutputs.h"

#include <algorithm>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

namespace Files = ModelNames::ParakeetUnified;

// The first piece of a word carries a boundary mark that becomes a space, so the raw transcript
// usually starts with one. Trimming works on a copy; the cache keeps its spaces because later
// pieces are appended to it.
std::string trimmedTranscript(const std::string& text) {
    return UnicodeText::trimmed(text, UnicodeText::isBlank);
}

} // namespace

StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(
    std::optional<ml::MLModelConfiguration> configuration, UnifiedConfig config,
    UnifiedEncoderPrecision encoderPrecision, ModelLoader modelLoader)
    : StreamingAsrManagerBase(std::string(LoggerCategories::streamingUnifiedAsrManager),
                              "StreamingUnifiedAsrManager", std::move(configuration))
    , config_(config)
    , encoderPrecision_(encoderPrecision)
    , modelLoader_(UnifiedModelSet::loaderOrDefault(std::move(modelLoader)))
    , windower_{.config = config} {}

StreamingUnifiedAsrManager::~StreamingUnifiedAsrManager() = default;

std::string StreamingUnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (" + std::to_string(config_.latencyMs()) + "ms)";
}

std::filesystem::path
StreamingUnifiedAsrManager::prepareModelFolder(const std::filesystem::path& root,
                                               const DownloadProgressHandler& progressHandler) {
    // Only the encoder file of the chosen precision decides whether the folder counts as cached.
    // If another file is absent, no download starts and the problem shows up while loading.
    const std::filesystem::path folder = root / folderName(Repo::parakeetUnified);
    if (std::filesystem::exists(folder / Files::streamingEncoderFile(encoderPrecision_))) {
        logger_.info("Using cached Parakeet Unified models at " + folder.string());
    } else {
        logger_.info("Downloading Parakeet Unified models to " + root.string() + "...");
        const std::optional<std::string_view> variant =
            encoderPrecision_ == UnifiedEncoderPrecision::fp16
                ? std::optional<std::string_view>("fp16")
                : std::nullopt;
        DownloadUtils::downloadRepo(Repo::parakeetUnified, root, variant, ModelNameSet{},
                                    progressHandler);
    }
    return folder;
}

void StreamingUnifiedAsrManager::loadModelsLocked(const std::filesystem::path& folder) {
    logger_.info("Loading Parakeet Unified TorchScript models from " + folder.string() + "...");
    // Must come first: the decoder built below is constructed from the decoder and joint models
    // held in models_.
    models_.load(folder, Files::streamingEncoderFile(encoderPrecision_), encoderPrecision_,
                 mlConfiguration(), modelLoader_);
    // A vocabulary that fails to load leaves no tokenizer and no decoder.
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_.reset();
    }
    rnntDecoder_.reset();
    // Built without stateMutex_, so appendSamples() and the getters need not wait while the
    // vocabulary loads; only the pointer swap takes the lock.
    auto tokenizer = std::make_shared<const Tokenizer>(folder / Files::vocab);
    {
        const std::lock_guard lock(stateMutex_);
        tokenizer_ = std::move(tokenizer);
    }
    rnntDecoder_ =
        std::make_unique<UnifiedRnntDecoder>(*models_.decoder, *models_.jointDecision, config_);
    logger_.info("Parakeet Unified models loaded (latency " + std::to_string(config_.latencyMs()) +
                 "ms).");
}

void StreamingUnifiedAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    // Converted before any lock is taken, so a long conversion does not hold up other callers.
    const std::vector<float> converted = audioConverter_.resampleBuffer(buffer);
    appendSamples(converted);
}

void StreamingUnifiedAsrManager::appendSamples(const std::vector<float>& samples) {
    const std::lock_guard lock(stateMutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

void StreamingUnifiedAsrManager::processBufferedAudio() {
    const std::lock_guard processing(processing_);
    if (!models_.isComplete()) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    runWindows(false);
}

std::string StreamingUnifiedAsrManager::finish() {
    const std::lock_guard processing(processing_);
    {
        const std::lock_guard lock(stateMutex_);
        // tokenizer_ is guarded by stateMutex_, models_ by processing_. The lock ends with this
        // block because runWindows() takes it again itself.
        if (!tokenizer_ || !models_.isComplete()) {
            throw ASRError(ASRError::Case::notInitialized);
        }
    }
    runWindows(true);
    const std::lock_guard lock(stateMutex_);
    return trimmedTranscript(transcriptCache_);
}

// Repeats until the windower has no further plan. The total is an absolute stream position
// (dropped samples plus buffered ones) and is read again on each pass, so audio appended while a
// window was being processed is taken into account. Trimming follows processing because the
// window's samples must still be in the buffer when they are copied.
void StreamingUnifiedAsrManager::runWindows(bool isFinal) {
    while (true) {
        std::int64_t total = 0;
        {
            const std::lock_guard lock(stateMutex_);
            total = samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size());
        }
        const std::optional<UnifiedStreamingWindower::WindowPlan> plan =
            windower_.nextWindow(total, isFinal);
        if (!plan) {
            return;
        }
        processWindow(*plan);
        trimSamples();
    }
}

void StreamingUnifiedAsrManager::processWindow(const UnifiedStreamingWindower::WindowPlan& plan) {
    if (!models_.preprocessor || !models_.encoder) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    // The input always has the full window length. A shorter window, such as the last one, leaves
    // zeros at the end, and count tells the encoder step how many samples are real.
    MLMultiArray audio({1, config_.windowSamples()}, MLMultiArrayDataType::float32);
    audio.reset(0);
    std::int64_t count = 0;
    {
        const std::lock_guard lock(stateMutex_);
        // Plans use stream positions, the buffer uses indices. With samplesGlobalStart_ at 10000,
        // a window from 12000 to 20000 is read from indices 2000 to 8000.
        const std::int64_t localStart = plan.startSample - samplesGlobalStart_;
        const std::int64_t localEnd = plan.endSample - samplesGlobalStart_;
        count = localEnd - localStart;
        if (localStart < 0 || localEnd > static_cast<std::int64_t>(samples_.size()) ||
            count > config_.windowSamples()) {
            throw ASRError::processingFailed(
                "Streaming window out of range (trimmed too aggressively)");
        }
        // Copied under the lock because a concurrent append may reallocate samples_. The models
        // then run on this private copy with the lock released.
        auto* target = reinterpret_cast<float*>(audio.dataPointer());
        std::copy(samples_.begin() + localStart, samples_.begin() + localEnd, target);
    }
    const UnifiedModelOutputs::Encoded encoded =
        UnifiedModelOutputs::encode(*models_.preprocessor, *models_.encoder, audio, count);
    // Look-ahead frames are cut off here and left to a later window. For example, with startFrame
    // 10, decodedFrames 80, 100 valid frames and 6 look-ahead frames, valid is 94 and first is 70,
    // so frames 70 to 93 of the window are decoded and decodedFrames becomes 104.
    const std::int64_t valid = encoded.validFrames - plan.rightContextFrames;
    std::int64_t first = windower_.decodedFrames - plan.startFrame;
    // Frames lost to failed windows before this one's start cannot be
    // recovered; decoding resumes at this window's first frame.
    if (first < 0) {
        first = 0;
    }
    // Nothing new to decode, for instance when the window has no more valid frames than
    // look-ahead. The window still counts as processed, but decodedFrames and the decoder state
    // stay as they are.
    if (first >= valid) {
        const std::lock_guard lock(stateMutex_);
        ++processedChunks_;
        return;
    }
    // Advanced before decoding, so if decode() throws, these frames are not offered to the decoder
    // a second time.
    windower_.decodedFrames = plan.startFrame + valid;
    if (!rnntDecoder_) {
        const std::lock_guard lock(stateMutex_);
        ++processedChunks_;
        return;
    }
    const std::vector<UnifiedRnntDecoder::Emission> emissions =
        rnntDecoder_->decode(encoded.encoder, first, valid, plan.startFrame);
    recordEmissions(emissions);
}

void StreamingUnifiedAsrManager::recordEmissions(
    const std::vector<UnifiedRnntDecoder::Emission>& emissions) {
    // Callback and text are copied under stateMutex_ and used after its release. processing_ is
    // still held by the caller during the callback.
    PartialTranscriptCallback callback;
    std::string partial;
    {
        const std::lock_guard lock(stateMutex_);
        const double secondsPerFrame =
            static_cast<double>(config_.frameSamples) / static_cast<double>(config_.sampleRate);
        for (const UnifiedRnntDecoder::Emission& emission : emissions) {
            // The id is kept even when there is no tokenizer or no piece for it; such a token adds
            // neither text nor timing.
            accumulatedTokenIds_.push_back(emission.token);
            if (!tokenizer_) {
                continue;
            }
            const std::optional<std::string> piece = tokenizer_->piece(emission.token);
            if (!piece) {
                continue;
            }
            std::string text = SentencePieceText::withWordBoundariesAsSpaces(*piece);
            transcriptCache_ += text;
            const double start = secondsPerFrame * static_cast<double>(emission.frame);
            // Each token first gets a length of one frame, and is shortened if the next starts
            // earlier. At 0.08 s per frame, two tokens on frame 10 both start at 0.80 s, and the
            // first one's end moves from 0.88 to 0.80 s. Timings already handed out by
            // consumeTokenTimings() are no longer adjusted.
            if (!pendingTokenTimings_.empty() && start < pendingTokenTimings_.back().endTime) {
                TokenTiming& previous = pendingTokenTimings_.back();
                previous.endTime = std::max(previous.startTime, start);
            }
            pendingTokenTimings_.push_back({.token = std::move(text),
                                            .tokenId = emission.token,
                                            .startTime = start,
                                            .endTime = start + secondsPerFrame,
                                            .confidence = emission.prob});
        }
        ++processedChunks_;
        if (emissions.empty() || !partialCallback_) {
            return;
        }
        callback = partialCallback_;
        partial = trimmedTranscript(transcriptCache_);
    }
    // Called outside the lock, so the listener may use the getters.
    callback(partial);
}

void StreamingUnifiedAsrManager::trimSamples() {
    const std::lock_guard lock(stateMutex_);
    // Keeps one full window of samples behind the consumed position, as later windows reach back
    // for past context. With 100000 consumed and a window of 90000, everything before 10000 is
    // dropped. Buffer and samplesGlobalStart_ change together or not at all, otherwise stream
    // positions would map to wrong indices.
    const std::int64_t keepFrom = windower_.consumedSamples - config_.windowSamples();
    if (keepFrom <= samplesGlobalStart_) {
        return;
    }
    const std::int64_t drop = keepFrom - samplesGlobalStart_;
    if (static_cast<std::int64_t>(samples_.size()) >= drop) {
        samples_.erase(samples_.begin(), samples_.begin() + drop);
        samplesGlobalStart_ = keepFrom;
    }
}

// Returns to stream position zero but keeps models and tokenizer, so a new stream can start
// without loading. Clearing the buffer without resetting the windower would make its next plan
// point outside the buffer.
void StreamingUnifiedAsrManager::resetLocked() {
    {
        const std::lock_guard lock(stateMutex_);
        samples_.clear();
        samplesGlobalStart_ = 0;
        accumulatedTokenIds_.clear();
        transcriptCache_.clear();
        pendingTokenTimings_.clear();
        processedChunks_ = 0;
    }
    windower_.reset();
    if (rnntDecoder_) {
        rnntDecoder_->reset();
    }
}

// Buffered audio, transcript and timings survive; processing throws notInitialized until models
// are loaded again.
void StreamingUnifiedAsrManager::releaseModelsLocked() {
    models_ = UnifiedModelSet{};
    rnntDecoder_.reset();
    const std::lock_guard lock(stateMutex_);
    tokenizer_.reset();
}

std::string StreamingUnifiedAsrManager::getPartialTranscript() const {
    const std::lock_guard lock(stateMutex_);
    return trimmedTranscript(transcriptCache_);
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::consumeTokenTimings() {
    const std::lock_guard lock(stateMutex_);
    // The clear() below gives the moved-from vector a definite empty state before new timings are
    // added.
    std::vector<TokenTiming> timings = std::move(pendingTokenTimings_);
    pendingTokenTimings_.clear();
    return timings;
}

// Includes windows that had nothing new to decode; a window that threw before decoding finished is
// not counted.
std::int64_t StreamingUnifiedAsrManager::processedChunks() const {
    const std::lock_guard lock(stateMutex_);
    return processedChunks_;
}

std::vector<std::int64_t> StreamingUnifiedAsrManager::accumulatedTokenIds() const {
    const std::lock_guard lock(stateMutex_);
    return accumulatedTokenIds_;
}

} // namespace kestrune
