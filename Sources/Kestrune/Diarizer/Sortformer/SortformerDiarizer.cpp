/*
 * Turns a stream of audio, or one whole recording, into per-speaker probability frames on a
 * timeline. Streaming calls append samples to audioBuffer_, convert them to mel rows in
 * featureBuffer_, cut overlapping chunks from those rows and run each with state_, whose update
 * shapes the next chunk's input. Whole recordings bypass both buffers and take chunks from a
 * SortformerFeatureLoader, but share state_, the chunk index and the timeline. Audio may be
 * buffered before models are installed, but running needs them. Methods ending in Locked expect
 * the caller to hold lock_, which is not recursive.
 */
#include "SortformerDiarizer.h"

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "SortformerError.h"
#include "SortformerFeatureLoader.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>

namespace kestrune {

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string namePhrase(const std::optional<std::string>& name) {
    return name ? "named '" + *name + "'" : "(no name)";
}

// Overrides the caller's speaker count with the model's. Prediction arrays are flat, with
// numSpeakers values per frame, so a timeline using another width would split them into the wrong
// frames.
DiarizerTimelineConfig timelineConfigFor(DiarizerTimelineConfig timelineConfig,
                                         const SortformerConfig& config) {
    timelineConfig.numSpeakers = config.numSpeakers;
    return timelineConfig;
}

} // namespace

// Members are initialized in the order the class declares them, so config_ has to stay declared
// ahead of stateUpdater_, timeline_ and state_, which are built from it. models_ stays empty until
// initialize().
SortformerDiarizer::SortformerDiarizer(SortformerConfig config,
                                       DiarizerTimelineConfig timelineConfig)
    : config_(std::move(config))
    , logger_(std::string(LoggerCategories::sortformerDiarizer))
    , stateUpdater_(config_)
    , timeline_(std::make_unique<DiarizerTimeline>(timelineConfigFor(timelineConfig, config_)))
    , state_(config_) {}

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    SortformerModels models = SortformerModels::load(config_, mainModelPath);
    const double duration = models.compilationDuration();
    {
        const std::lock_guard guard(lock_);
        installLocked(std::move(models));
    }
    logger_.info("Sortformer initialized in " + fixed(duration, 2) + "s");
}

void SortformerDiarizer::initialize(SortformerModels models) {
    const std::lock_guard guard(lock_);
    installLocked(std::move(models));
    logger_.info("Sortformer initialized with pre-loaded models");
}

// Replaces the models and discards the session, speakers included, so a FIFO and cache filled
// under earlier models are not carried over to the new ones.
void SortformerDiarizer::installLocked(SortformerModels models) {
    models_.emplace(std::move(models));
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
}

bool SortformerDiarizer::isAvailable() const {
    const std::lock_guard guard(lock_);
    return models_.has_value();
}

std::int64_t SortformerDiarizer::numFramesProcessed() const {
    const std::lock_guard guard(lock_);
    return numFramesProcessed_;
}

// The lock covers only the fetch of the pointer. The reference stays valid as long as the diarizer
// does, because timeline_ is set once in the constructor and later only changed in place.
DiarizerTimeline& SortformerDiarizer::timeline() {
    const std::lock_guard guard(lock_);
    return *timeline_;
}

SortformerStreamingState SortformerDiarizer::state() const {
    const std::lock_guard guard(lock_);
    return state_;
}

std::size_t SortformerDiarizer::bufferedSampleCount() const {
    const std::lock_guard guard(lock_);
    return audioBuffer_.size();
}

std::size_t SortformerDiarizer::bufferedFeatureFrameCount() const {
    const std::lock_guard guard(lock_);
    return featureBuffer_.size() / static_cast<std::size_t>(config_.melFeatures);
}

float SortformerDiarizer::lastAudioSample() const {
    const std::lock_guard guard(lock_);
    return lastAudioSample_;
}

// Without a source rate the samples count as already being at config_.sampleRate and are only
// copied. Reads nothing but the const config_, so callers may run it with or without the lock.
std::vector<float> SortformerDiarizer::normalized(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) const {
    if (!sourceSampleRate || *sourceSampleRate == static_cast<double>(config_.sampleRate) ||
        samples.empty()) {
        return {samples.begin(), samples.end()};
    }
    const AudioConverter converter(static_cast<double>(config_.sampleRate));
    return converter.resample(samples, *sourceSampleRate);
}

void SortformerDiarizer::addAudio(std::span<const float> samples) {
    const std::lock_guard guard(lock_);
    addAudioLocked(samples);
}

void SortformerDiarizer::addAudio(std::span<const float> samples,
                                  std::optional<double> sourceSampleRate) {
    const std::lock_guard guard(lock_);
    const std::vector<float> resampled = normalized(samples, sourceSampleRate);
    addAudioLocked(resampled);
}

// The target is a threshold, not a limit: once enough audio is there the whole buffer is
// converted, so a long block can leave several chunks ready.
void SortformerDiarizer::addAudioLocked(std::span<const float> samples) {
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    produceFeaturesLocked(nextChunkTarget());
}

// Rows that featureBuffer_ must hold before the next chunk can be cut. With chunkLen 6, right
// context 7 and subsampling 8, a new session needs 0 + 13 * 8 = 104; after the first chunk
// startFeat_ is 8 and the target 112.
int SortformerDiarizer::nextChunkTarget() const {
    return startFeat_ + (config_.chunkLen + config_.chunkRightContext) * config_.subsamplingFactor;
}

void SortformerDiarizer::produceFeaturesLocked(int targetFrames) {
    const int features = config_.melFeatures;
    const int hop = config_.melStride;
    const int window = config_.melWindow;
    if (audioBuffer_.size() < static_cast<std::size_t>(window)) {
        return;
    }
    const int have = static_cast<int>(featureBuffer_.size()) / features;
    const int need = targetFrames - have;
    if (need < 1) {
        return;
    }
    // The first batch has to fill a whole window, and each further row adds one hop: 104 rows need
    // 103 * 160 + 400 = 16880 samples. Later batches continue from audio kept in the buffer, so 48
    // more rows need 48 * 160 = 7680.
    const std::size_t required = featureBuffer_.empty()
                                     ? static_cast<std::size_t>((need - 1) * hop + window)
                                     : static_cast<std::size_t>(need * hop);
    if (audioBuffer_.size() < required) {
        return;
    }
    // The sample just before the buffer is passed along, so that this batch continues from the
    // previous one.
    const AudioMelSpectrogram::FlatResult mel = melSpectrogram_.computeFlatTransposed(
        audioBuffer_, lastAudioSample_, AudioMelSpectrogram::PaddingMode::center);
    const int frames = mel.melLength;
    if (frames < 1) {
        return;
    }
    const auto values = static_cast<std::ptrdiff_t>(frames) * features;
    featureBuffer_.insert(featureBuffer_.end(), mel.mel.begin(), mel.mel.begin() + values);
    // Drops the audio the new rows have used up and keeps the tail for the next batch. The last
    // dropped sample is saved before the erase, since it precedes the buffer's new front. If the
    // count is below 1 or exceeds the buffer, everything is cleared and the saved sample returns
    // to zero.
    const std::ptrdiff_t consumed =
        static_cast<std::ptrdiff_t>(frames - 1) * hop + window - melSpectrogram_.nFFT();
    if (consumed >= 1 && static_cast<std::ptrdiff_t>(audioBuffer_.size()) >= consumed) {
        lastAudioSample_ = audioBuffer_[static_cast<std::size_t>(consumed - 1)];
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + consumed);
    } else {
        lastAudioSample_ = 0.0F;
        audioBuffer_.clear();
    }
}

// Cuts left context, core and right context as one chunk, then moves startFeat_, the first row not
// yet used in a core, to the end of that core. When no chunk is ready, nothing changes.
std::optional<SortformerDiarizer::FeatureChunk> SortformerDiarizer::cutChunkLocked() {
    const int features = config_.melFeatures;
    const int lc = config_.chunkLeftContext * config_.subsamplingFactor;
    const int core = config_.chunkLen * config_.subsamplingFactor;
    const int rc = config_.chunkRightContext * config_.subsamplingFactor;
    const int available = static_cast<int>(featureBuffer_.size()) / features;
    // With a right context above zero the core is always full, because a shortened `end` would
    // equal `available` and fail the second test. With 100 rows and startFeat_ 0, end is 48 and 48
    // + 56 = 104 rows are needed, so no chunk is cut.
    const int end = std::min(available, startFeat_ + core);
    if (startFeat_ >= end || available < end + rc) {
        return std::nullopt;
    }
    const int left = std::min(startFeat_, lc);
    const int first = startFeat_ - left;
    FeatureChunk chunk;
    chunk.length = end + rc - first;
    chunk.features.assign(featureBuffer_.begin() + static_cast<std::ptrdiff_t>(first) * features,
                          featureBuffer_.begin() +
                              static_cast<std::ptrdiff_t>(end + rc) * features);
    startFeat_ = end;
    // Keeps only the rows the next chunk needs as left context. After the first chunk end is 48
    // and lc is 8, so 40 rows go and startFeat_ moves from 48 to 8, still pointing at the same
    // row.
    const int drop = end - lc;
    if (drop >= 1) {
        featureBuffer_.erase(featureBuffer_.begin(),
                             featureBuffer_.begin() + static_cast<std::ptrdiff_t>(drop) * features);
        startFeat_ -= drop;
    }
    return chunk;
}

// Limits the embeddings to chunkLength rows, so that values past the reported length do not reach
// the state update. A negative length counts as zero, and a short array is taken whole. A length
// of 14 gives 14 * 512 = 7168 values.
std::vector<float>
SortformerDiarizer::embeddingsOf(const SortformerModels::MainModelOutput& output) const {
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, output.chunkLength)) *
                               static_cast<std::size_t>(config_.preEncoderDims);
    const std::size_t count = std::min(wanted, output.chunkEmbeddings.size());
    return {output.chunkEmbeddings.begin(),
            output.chunkEmbeddings.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Joins the output of all ready chunks into one result that starts at the current
// numFramesProcessed_. The counter is not advanced here: callers add the finalized frames
// afterwards, or the next result would start at the same frame.
std::optional<DiarizerChunkResult> SortformerDiarizer::runReadyChunksLocked() {
    // Checked before a chunk is cut, so the throw does not cost any buffered features.
    if (!models_) {
        throw SortformerError::notInitialized();
    }
    std::vector<float> finalized;
    std::int64_t finalizedFrames = 0;
    std::vector<float> lastTentative;
    while (std::optional<FeatureChunk> chunk = cutChunkLocked()) {
        // Chunks must run in order: streamingUpdate works the output into state_, and the next
        // model call reads the FIFO and cache from there.
        const SortformerModels::MainModelOutput output =
            models_->runMainModel(chunk->features, chunk->length, state_.spkcache,
                                  state_.spkcacheLength, state_.fifo, state_.fifoLength, config_);
        const std::vector<float> embeddings = embeddingsOf(output);
        // Has to agree with cutChunkLocked, which finds no earlier rows for the first chunk of a
        // session.
        const int leftContext = diarizerChunkIndex_ == 0 ? 0 : config_.chunkLeftContext;
        StreamingUpdateResult update = stateUpdater_.streamingUpdate(
            state_, embeddings, output.predictions, leftContext, config_.chunkRightContext);
        // Confirmed values add up, while tentative ones are replaced, because the next chunk
        // supersedes them. Arrays are flat: 24 values with 4 speakers are 6 frames.
        finalized.insert(finalized.end(), update.confirmed.begin(), update.confirmed.end());
        finalizedFrames += static_cast<std::int64_t>(update.confirmed.size()) / config_.numSpeakers;
        lastTentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
    }
    if (finalized.empty()) {
        return std::nullopt;
    }
    const auto tentativeFrames =
        static_cast<std::int64_t>(lastTentative.size()) / config_.numSpeakers;
    return DiarizerChunkResult(numFramesProcessed_, std::move(finalized), finalizedFrames,
                               std::move(lastTentative), tentativeFrames);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    const std::lock_guard guard(lock_);
    return processLocked();
}

std::optional<DiarizerTimelineUpdate>
SortformerDiarizer::process(std::span<const float> samples,
                            std::optional<double> sourceSampleRate) {
    const std::lock_guard guard(lock_);
    // The lock is held from here through the run, so audio from another thread cannot slip in
    // between.
    const std::vector<float> resampled = normalized(samples, sourceSampleRate);
    addAudioLocked(resampled);
    return processLocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked() {
    std::optional<DiarizerChunkResult> result = runReadyChunksLocked();
    if (!result) {
        return std::nullopt;
    }
    numFramesProcessed_ += result->finalizedFrameCount();
    return timeline_->addChunk(*result);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    const std::lock_guard guard(lock_);
    if (!models_) {
        throw SortformerError::notInitialized();
    }
    if (finalized_) {
        return std::nullopt;
    }
    std::vector<float> accumulated;
    std::optional<std::vector<float>> lastTentative;
    // Audio can wait unconverted while featureBuffer_ already meets the target, so conversion and
    // running alternate until no further chunk comes out.
    while (true) {
        produceFeaturesLocked(nextChunkTarget());
        std::optional<DiarizerChunkResult> result = runReadyChunksLocked();
        if (!result) {
            break;
        }
        accumulated.insert(accumulated.end(), result->finalizedPredictions().begin(),
                           result->finalizedPredictions().end());
        numFramesProcessed_ += result->finalizedFrameCount();
        lastTentative = result->tentativePredictions();
    }
    // No chunk produced a result in this call, so the tentative frames still pending are those the
    // timeline holds.
    if (!lastTentative) {
        lastTentative = timeline_->tentativePredictions();
    }
    // The last tentative frames count as processed from here on, because they are handed over as
    // finalized, with an empty tentative part.
    accumulated.insert(accumulated.end(), lastTentative->begin(), lastTentative->end());
    numFramesProcessed_ += static_cast<std::int64_t>(lastTentative->size()) / config_.numSpeakers;
    std::optional<DiarizerTimelineUpdate> update;
    if (!accumulated.empty()) {
        update = timeline_->addPredictions(std::move(accumulated), {});
    }
    timeline_->finalize();
    finalized_ = true;
    return update;
}

DiarizerTimeline& SortformerDiarizer::processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) {
    // Resampled before the lock is taken, so that converting a long recording does not hold up
    // other threads.
    const std::vector<float> resampled = normalized(samples, sourceSampleRate);
    const std::lock_guard guard(lock_);
    return processCompleteLocked(resampled, keepingEnrolledSpeakers, finalizeOnCompletion,
                                 progressCallback);
}

DiarizerTimeline& SortformerDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) {
    const AudioConverter converter(static_cast<double>(config_.sampleRate));
    const std::vector<float> samples = converter.resampleAudioFile(audioFileURL);
    const std::lock_guard guard(lock_);
    return processCompleteLocked(samples, keepingEnrolledSpeakers, finalizeOnCompletion,
                                 progressCallback);
}

// The timeline is reset at the start and filled only by the rebuild at the end, so it holds no
// results of this run while chunks are being processed.
DiarizerTimeline& SortformerDiarizer::processCompleteLocked(
    std::span<const float> samples, std::optional<bool> keepingEnrolledSpeakers,
    bool finalizeOnCompletion, const ProgressCallback& progressCallback) {
    if (!models_) {
        throw SortformerError::notInitialized();
    }
    // Without an explicit choice, speakers and state are kept only if no audio is buffered and the
    // chunk index is zero. That holds right after enrollSpeaker(), so enrolled voices carry over;
    // a second recording in a row starts afresh once the first has run a chunk.
    const bool keep = keepingEnrolledSpeakers.value_or(
        featureBuffer_.empty() && audioBuffer_.empty() && diarizerChunkIndex_ == 0);
    if (!keep) {
        state_ = SortformerStreamingState(config_);
    }
    resetBuffersLocked(keep);

    const int subsampling = config_.subsamplingFactor;
    const auto total = static_cast<std::int64_t>(samples.size());
    std::vector<float> accumulated;
    std::vector<float> lastTentative;
    std::int64_t chunksRun = 0;
    SortformerFeatureLoader loader(config_, samples);
    while (std::optional<SortformerFeatureLoader::Chunk> chunk = loader.next()) {
        const SortformerModels::MainModelOutput output =
            models_->runMainModel(chunk->chunkFeatures, chunk->chunkLength, state_.spkcache,
                                  state_.spkcacheLength, state_.fifo, state_.fifoLength, config_);
        const std::vector<float> embeddings = embeddingsOf(output);
        // Converts mel frame offsets to model frames, the left one rounded to the nearest and the
        // right one rounded up. With subsampling 8, a left offset of 8 gives 12 / 8 = 1 and a
        // right offset of 50 gives 57 / 8 = 7.
        const int leftContext = (chunk->leftOffset + subsampling / 2) / subsampling;
        const int rightContext = (chunk->rightOffset + subsampling - 1) / subsampling;
        StreamingUpdateResult update = stateUpdater_.streamingUpdate(
            state_, embeddings, output.predictions, leftContext, rightContext);
        accumulated.insert(accumulated.end(), update.confirmed.begin(), update.confirmed.end());
        lastTentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
        ++chunksRun;
        if (progressCallback) {
            // Each core covers 48 * 160 = 7680 samples with the inline values. The last one may
            // reach past the end, so the count is capped: three chunks of a 20000-sample recording
            // report 20000, not 23040.
            const std::int64_t covered =
                std::min<std::int64_t>(static_cast<std::int64_t>(diarizerChunkIndex_) *
                                           config_.coreFrames() * config_.melStride,
                                       total);
            progressCallback(covered, total, chunksRun);
        }
    }
    // Unlike in process(), tentative frames are counted too, as no further chunk of the recording
    // will confirm them.
    const auto totalProbs = static_cast<std::int64_t>(accumulated.size() + lastTentative.size());
    numFramesProcessed_ = totalProbs / config_.numSpeakers;
    if (config_.debugMode) {
        std::cout << "[DEBUG] Phase 2 complete: diarizerChunks=" << diarizerChunkIndex_
                  << ", totalProbs=" << totalProbs << ", totalFrames=" << numFramesProcessed_
                  << std::endl;
    }
    timeline_->rebuild(std::move(accumulated), std::move(lastTentative), keep,
                       finalizeOnCompletion);
    return *timeline_;
}

void SortformerDiarizer::reset() {
    const std::lock_guard guard(lock_);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
    logger_.debug("Sortformer state reset");
}

// Running chunks throws notInitialized from here until initialize() is called again, while adding
// audio still works.
void SortformerDiarizer::cleanup() {
    const std::lock_guard guard(lock_);
    models_.reset();
    state_.cleanup();
    resetBuffersLocked(false);
    logger_.info("Sortformer resources cleaned up");
}

// Leaves state_ and the timeline alone, which lets enrollment drop its audio while the voice stays
// in the speaker cache. featureBuffer_ and startFeat_ must be cleared together, since startFeat_
// is a row position in that buffer.
void SortformerDiarizer::clearSessionLocked() {
    audioBuffer_.clear();
    featureBuffer_.clear();
    lastAudioSample_ = 0.0F;
    startFeat_ = 0;
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
}

void SortformerDiarizer::resetBuffersLocked(bool keepingSpeakers) {
    clearSessionLocked();
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
    // Room for one more core on top of a full chunk, (2 * 6 + 1 + 7) * 8 * 128 = 20480 values with
    // the inline settings. Longer input still grows the buffer.
    featureBuffer_.reserve(static_cast<std::size_t>(
        (2 * config_.chunkLen + config_.chunkLeftContext + config_.chunkRightContext) *
        config_.subsamplingFactor * config_.melFeatures));
}

// An empty sample, too little audio, no detected speech or a refused rename returns null with a
// warning, while missing models throw.
std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(
    std::span<const float> samples, std::optional<double> sourceSampleRate,
    std::optional<std::string> named, bool overwritingAssignedSpeakerName) {
    const std::string phrase = namePhrase(named);
    if (samples.empty()) {
        logger_.warning("Failed to enroll speaker " + phrase + " because no speech detected");
        return nullptr;
    }
    const std::vector<float> resampled = normalized(samples, sourceSampleRate);
    const std::lock_guard guard(lock_);
    if (!models_) {
        throw SortformerError::notInitialized();
    }
    if (timeline_->hasSegments()) {
        logger_.warning(
            "Trying to enroll a speaker while timeline has segments; timeline will be reset");
    }
    timeline_->reset(true);
    // Slots in use before the sample runs. Failures after the run go back to this set, so that
    // slots which appeared only through this sample do not linger.
    std::set<int> knownSpeakers;
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        knownSpeakers.insert(slot);
    }
    // Each call copies the set as it stands, so a slot inserted later is known only to predicates
    // made after that.
    const auto keepKnown = [&knownSpeakers] {
        return [known = knownSpeakers](const DiarizerSpeaker& speaker) {
            return known.contains(speaker.index());
        };
    };
    clearSessionLocked();
    numFramesProcessed_ = 0;

    audioBuffer_.insert(audioBuffer_.end(), resampled.begin(), resampled.end());
    produceFeaturesLocked(nextChunkTarget());
    std::optional<DiarizerChunkResult> result = runReadyChunksLocked();
    if (!result) {
        // One core plus its right context: 0.08 * (6 + 7) = 1.04 seconds with the inline values.
        const double seconds = static_cast<double>(config_.frameDurationSeconds()) *
                               (config_.chunkLen + config_.chunkRightContext);
        logger_.warning("Failed to enroll speaker " + phrase + ": not enough audio was provided. " +
                        "Please provide at least " + fixed(seconds, 2) + " seconds of speech.");
        clearSessionLocked();
        return nullptr;
    }
    while (result) {
        numFramesProcessed_ += result->finalizedFrameCount();
        timeline_->addChunk(*result);
        result = runReadyChunksLocked();
    }

    std::shared_ptr<DiarizerSpeaker> chosen;
    // Picks the slot with the most speech frames; on a tie the one visited first stays. The first
    // slot is taken even with zero frames, which is why a check for segments follows.
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        if (!chosen || speaker->numSpeechFrames() > chosen->numSpeechFrames()) {
            chosen = speaker;
        }
    }
    if (!chosen || (chosen->finalizedSegmentCount() == 0 && chosen->tentativeSegmentCount() == 0)) {
        logger_.warning("Failed to enroll speaker " + phrase + " because no speech detected");
        timeline_->resetKeepingSpeakersWhere(keepKnown());
        clearSessionLocked();
        return nullptr;
    }
    const int slot = chosen->index();
    if (const std::optional<std::string> oldName = chosen->name()) {
        if (!overwritingAssignedSpeakerName) {
            logger_.warning("Failed to enroll speaker " + phrase +
                            ": diarizer matched existing speaker '" + *oldName + "' " +
                            "at index " + std::to_string(slot) +
                            " and overwritingAssignedSpeakerName=false");
            timeline_->resetKeepingSpeakersWhere(keepKnown());
            clearSessionLocked();
            return nullptr;
        }
        logger_.warning("Newly-enrolled speaker " + phrase + " will overwrite the old one named " +
                        *oldName + " at index " + std::to_string(slot));
    }
    chosen->setName(named);
    // Inserted before keepKnown() is called, or the reset would not keep the speaker just named.
    knownSpeakers.insert(slot);
    timeline_->resetKeepingSpeakersWhere(keepKnown());
    clearSessionLocked();
    logger_.info("Enrolled speaker " + phrase + " with " + std::to_string(resampled.size()) +
                 " samples " + "(" +
                 fixed(static_cast<double>(resampled.size()) / config_.sampleRate, 1) + "s), " +
                 "spkcache=" + std::to_string(state_.spkcacheLength) +
                 ", fifo=" + std::to_string(state_.fifoLength));
    return chosen;
}

} // namespace kestrune
