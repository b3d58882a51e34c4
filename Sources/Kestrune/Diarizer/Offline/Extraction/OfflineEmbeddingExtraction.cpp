/*
 * Turns a stream of segmentation windows into speaker embeddings in two batched stages. Windows
 * queue up as filter-bank inputs; when that queue is full, the batch runs and each speaker slot of
 * each window gets a mask and, if accepted, an embedding. Accepted embeddings wait in a second
 * queue for their PLDA projection, and flushing it appends to the results. Each queue is a pair of
 * parallel vectors matched by index, so both halves must be filled and cleared together. At the
 * end of the stream the filter-bank queue has to be drained before the PLDA queue, because the
 * first feeds the second.
 */
#include "OfflineEmbeddingExtraction.h"

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "OfflineEmbeddingExtractor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;
using SkipStrategy = OfflineDiarizerConfig::EmbeddingSkipStrategy;

// A weight must exceed this to count as speech, both when overlap is detected and when the first
// and last active frames are located.
constexpr float activityThreshold = 0.001f;
// Share of the window's frames that a mask's weight sum must reach. In a window of 100 frames a
// mask summing to less than about 20 is dropped.
constexpr float coverageFloorFraction = 0.2f;
// Keeps a converted sample index or frame count far inside 64 bits.
constexpr double largestCount = 1e15;

float sum(std::span<const float> values) {
    float total = 0.0f;
    for (const float value : values) {
        total += value;
    }
    return total;
}

// Runs over the length of a, so b must be at least as long; reusableEmbedding compares the sizes
// before calling.
float dot(std::span<const float> a, std::span<const float> b) {
    float total = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        total += a[i] * b[i];
    }
    return total;
}

// The row's start in a pooled two-dimensional float32 array; the elements of
// one row are contiguous, rows may be padded apart.
float* row(const ml::MLMultiArray& array, std::int64_t index) {
    // The cast comes before the offset because the stride is applied in float elements, not bytes.
    return reinterpret_cast<float*>(array.dataPointer()) + index * array.strides()[0];
}

// The sample a window starting at `seconds` begins at, rounded half away
// from zero and clamped to 0 ... total.
std::int64_t startSample(double seconds, std::int64_t sampleRate, std::int64_t total) {
    const double position = std::round(seconds * double(sampleRate));
    // Written as a negated comparison so that a not-a-number position also ends up at 0.
    if (!(position > 0)) {
        return 0;
    }
    // Comparing as doubles before the cast keeps a huge position from overflowing the integer
    // conversion.
    return position >= double(total) ? total : static_cast<std::int64_t>(position);
}

// max(⌈minimum / frameDuration⌉, 1) frames as a float; 1 when the frame
// duration is not positive.
float minimumFrames(double minimumSeconds, double frameDuration) {
    if (!(frameDuration > 0)) {
        return 1.0f;
    }
    // A minimum of 1.0 s with 0.03 s frames gives 33.3, rounded up to 34 frames.
    const double frames = std::ceil(minimumSeconds / frameDuration);
    if (!(frames > 1)) {
        return 1.0f;
    }
    return static_cast<float>(static_cast<std::int64_t>(std::min(frames, largestCount)));
}

// Measures one phase of the work into its running total.
class PhaseTimer {
public:
    // Time reaches the total only through lap(); destruction adds nothing. Each path whose time
    // should count must therefore call lap() before it leaves.
    explicit PhaseTimer(Clock::duration& total) : total_(total), start_(Clock::now()) {}
    // Adds the time since the start (or the last lap) and starts again.
    void lap() {
        const Clock::time_point now = Clock::now();
        total_ += now - start_;
        start_ = now;
    }

private:
    Clock::duration& total_;
    Clock::time_point start_;
};

} // namespace

// Keeps references to the extractor and the audio source, so both must outlive this object.
OfflineEmbeddingExtraction::OfflineEmbeddingExtraction(const OfflineEmbeddingExtractor& extractor,
                                                       const AudioSampleSource& audioSource,
                                                       std::stop_token stopToken)
    : extractor_(extractor), audioSource_(audioSource), stopToken_(std::move(stopToken)) {}

std::vector<TimedEmbedding> OfflineEmbeddingExtraction::run(const SegmentationChunkStream& stream) {
    // A destructor does the closing so that it also happens when a stop request, a model error or
    // a batch mismatch leaves run() by exception.
    struct StreamCloser {
        const SegmentationChunkStream& stream;
        ~StreamCloser() { stream.close(); }
    } closer{stream};

    const OfflineDiarizerConfig& config = extractor_.config();
    const std::int64_t batchSize = config.embedding.batchSize;
    results_.reserve(8 * static_cast<std::size_t>(std::clamp<std::int64_t>(batchSize, 0, 1024)));
    fbankBatchSize_ = std::min<std::int64_t>(extractor_.modelBatchLimit(), 32);
    // At least 1, because accept() flushes when the queue size equals this value right after a
    // push; a size of 0 would never match.
    pldaBatchSize_ = std::max<std::int64_t>(std::min(extractor_.modelBatchLimit(), batchSize), 1);
    pendingEmbeddings_.reserve(static_cast<std::size_t>(pldaBatchSize_));
    pendingRecords_.reserve(static_cast<std::size_t>(pldaBatchSize_));

    const double windowSamples =
        config.segmentation.windowDurationSeconds * double(config.segmentation.sampleRate);
    // The cap is applied before the cast to keep it in range. A window length that is not positive
    // becomes 0 samples, and queueChunk then skips each window because its end equals its start.
    windowSamples_ =
        windowSamples > 0 ? static_cast<std::int64_t>(std::min(windowSamples, largestCount)) : 0;
    windowBuffer_.assign(static_cast<std::size_t>(windowSamples_), 0.0f);
    totalSamples_ = audioSource_.sampleCount();

    fbankInputs_.reserve(static_cast<std::size_t>(fbankBatchSize_));
    fbankInfos_.reserve(static_cast<std::size_t>(fbankBatchSize_));
    const SkipStrategy strategy = config.embedding.skipStrategy;
    reuseEnabled_ = strategy.kind() == SkipStrategy::Kind::maskSimilarity;
    reuseThreshold_ = strategy.threshold();

    // Warmup is optional: a failure is logged and the run goes on, leaving real model errors to
    // surface in the batches below.
    try {
        extractor_.performEmbeddingWarmup();
    } catch (const std::exception& error) {
        extractor_.logger().debug(std::string("Embedding warmup skipped due to error: ") +
                                  error.what());
    }

    // The stop token is checked once per received window, before any work on it. A stop surfaces
    // as an exception, so embeddings gathered so far are not returned.
    while (std::optional<SegmentationChunk> chunk = stream.next()) {
        CancellationError::throwIfStopRequested(stopToken_);
        queueChunk(std::move(*chunk));
    }

    // Runs the last, partly filled batch. This must come before the PLDA flush, since it can add
    // new pending records.
    if (!fbankInputs_.empty()) {
        processFbankBatch();
    }
    if (!pendingRecords_.empty()) {
        flushPlda();
    }
    extractor_.logger().debug(statistics_.maskSummary(results_.size()));
    if (const std::optional<std::string> timing = statistics_.timingLine()) {
        extractor_.logger().debug(*timing);
        extractor_.emitProfileLog(*timing);
    }
    // A member is not moved implicitly on return, so the move avoids copying all embeddings. It
    // also empties the object, which is meant for a single run.
    return std::move(results_);
}

// Cuts the window's samples out of the recording and queues them with the data processChunk needs
// later. A window without frames, or one that starts at or after the end of the audio, is dropped
// without being counted.
void OfflineEmbeddingExtraction::queueChunk(SegmentationChunk chunk) {
    const OfflineDiarizerConfig& config = extractor_.config();
    const std::size_t frames = chunk.speakerWeights.size();
    if (frames == 0) {
        return;
    }
    const double window = config.segmentation.windowDurationSeconds;
    // Without a usable frame duration the window is divided evenly: 10 s over 500 frames gives
    // 0.02 s each.
    const double frameDuration =
        chunk.frameDuration > 0 ? chunk.frameDuration : window / double(frames);
    // A non-finite offset is replaced by back-to-back spacing, so index 3 with 10 s windows starts
    // at 30 s.
    const double offset = std::isfinite(chunk.chunkOffsetSeconds)
                              ? chunk.chunkOffsetSeconds
                              : window * double(chunk.chunkIndex);
    const std::int64_t start = startSample(offset, config.segmentation.sampleRate, totalSamples_);
    // The last window may be cut short: with 100000 samples in total, a start at 32000 and a
    // window of 160000, only 68000 samples are passed on.
    const std::int64_t end = std::min(totalSamples_, start + windowSamples_);
    if (end <= start) {
        return;
    }

    // The buffer is reused from window to window, so it is cleared to keep the previous window's
    // samples out of this one.
    std::fill(windowBuffer_.begin(), windowBuffer_.end(), 0.0f);
    audioSource_.copySamples(windowBuffer_.data(), start, windowSamples_);
    const std::span<const float> samples(windowBuffer_);
    fbankInputs_.push_back(
        extractor_.prepareFbankInput(samples.first(static_cast<std::size_t>(end - start))));
    ++statistics_.windows;
    // Must follow the push to fbankInputs_ one for one, as entry i of both vectors describes the
    // same window. The weights are moved out of the chunk, which is not read again.
    fbankInfos_.push_back(
        {chunk.chunkIndex, offset, frameDuration, std::move(chunk.speakerWeights)});
    if (std::int64_t(fbankInputs_.size()) == fbankBatchSize_) {
        processFbankBatch();
    }
}

// Runs the queued windows through the filter-bank model as one batch, then handles them in arrival
// order. Clearing both vectors at the end keeps the size test in queueChunk valid for the next
// batch.
void OfflineEmbeddingExtraction::processFbankBatch() {
    PhaseTimer timer(statistics_.fbankTotal);
    const std::vector<ml::MLMultiArray> features = extractor_.runFbankBatch(fbankInputs_);
    timer.lap();
    ++statistics_.fbankBatches;
    // Features are matched to windows by index, so a differing count would read past the end or
    // pair a window with the wrong audio.
    if (features.size() != fbankInfos_.size()) {
        throw OfflineDiarizationError::processingFailed(
            "FBANK batch produced mismatched output count (" + std::to_string(features.size()) +
            " vs " + std::to_string(fbankInfos_.size()) + ")");
    }
    for (std::size_t i = 0; i < fbankInfos_.size(); ++i) {
        processChunk(fbankInfos_[i], features[i]);
    }
    // Cached embeddings are reused only between windows of the same filter-bank batch. With a
    // batch size of 1 the cache is emptied after each window and never gives a hit.
    if (reuseEnabled_ && !reuseCache_.empty()) {
        reuseCache_.clear();
    }
    fbankInputs_.clear();
    fbankInfos_.clear();
}

// Builds one mask per speaker slot, rejects slots with too little speech, and obtains an embedding
// for the others by reuse or by running the model. The filter-bank features are shared by all
// slots of the window; only the mask differs.
void OfflineEmbeddingExtraction::processChunk(const OfflineChunkBatchInfo& info,
                                              const ml::MLMultiArray& fbankFeatures) {
    const OfflineDiarizerConfig::Embedding& settings = extractor_.config().embedding;
    const FrameMatrix& weights = info.speakerWeights;
    const auto frames = std::int64_t(weights.size());
    if (frames == 0 || weights.columns() == 0) {
        return;
    }
    const auto speakers = std::int64_t(weights.columns());
    const float minFrames = minimumFrames(settings.minSegmentDurationSeconds, info.frameDuration);

    const auto weightAt = [&weights](std::int64_t f, std::int64_t s) {
        return weights[static_cast<std::size_t>(f)][static_cast<std::size_t>(s)];
    };
    // Filled only when overlap is excluded. A frame with weights 0.6, 0.3 and 0.0 has two active
    // speakers and is marked; one with 0.6, 0.0 and 0.0 is not.
    std::vector<bool> overlapped;
    if (settings.excludeOverlap) {
        overlapped.resize(static_cast<std::size_t>(frames));
        for (std::int64_t f = 0; f < frames; ++f) {
            int active = 0;
            for (std::int64_t s = 0; s < speakers; ++s) {
                active += weightAt(f, s) > activityThreshold ? 1 : 0;
            }
            overlapped[static_cast<std::size_t>(f)] = active >= 2;
        }
    }

    ml::ANEMemoryOptimizer& pool = *extractor_.memoryOptimizer();
    // The buffer names carry both extents, so windows of different shapes do not ask for the same
    // name. Each element is written below before it is read, so leftover pool contents do not
    // matter.
    const ml::MLMultiArray rowMajor = pool.getPooledBuffer(
        "offline_embedding_row_major_" + std::to_string(frames) + "_" + std::to_string(speakers),
        {frames, speakers}, ml::MLMultiArrayDataType::float32);
    const ml::MLMultiArray transposed = pool.getPooledBuffer(
        "offline_embedding_transposed_" + std::to_string(speakers) + "_" + std::to_string(frames),
        {speakers, frames}, ml::MLMultiArrayDataType::float32);
    for (std::int64_t f = 0; f < frames; ++f) {
        float* target = row(rowMajor, f);
        for (std::int64_t s = 0; s < speakers; ++s) {
            target[s] = weightAt(f, s);
        }
    }
    // After transposing, one speaker's weights lie next to each other and can be copied as a plain
    // range in the loop below.
    for (std::int64_t s = 0; s < speakers; ++s) {
        float* target = row(transposed, s);
        for (std::int64_t f = 0; f < frames; ++f) {
            target[f] = row(rowMajor, f)[s];
        }
    }
    statistics_.evaluations += speakers;

    const float coverageFloor = coverageFloorFraction * static_cast<float>(frames);
    for (std::int64_t s = 0; s < speakers; ++s) {
        PhaseTimer maskTimer(statistics_.maskPrepTotal);
        const float* source = row(transposed, s);
        std::vector<float> raw(source, source + frames);
        const float rawSum = sum(raw);
        // Also catches a not-a-number sum, which would fail a plain "<= 0" test.
        if (!(rawSum > 0.0f)) {
            maskTimer.lap();
            ++statistics_.emptyMasks;
            continue;
        }
        std::vector<float> masked = raw;
        if (settings.excludeOverlap) {
            for (std::size_t f = 0; f < masked.size(); ++f) {
                masked[f] = overlapped[f] ? 0.0f : masked[f];
            }
        }
        const float maskedSum = sum(masked);
        // Tested after overlap removal, so a speaker who talks mostly over others is dropped here
        // even when the raw weights would have passed.
        if (maskedSum < coverageFloor) {
            maskTimer.lap();
            ++statistics_.emptyMasks;
            continue;
        }
        std::vector<float> chosen;
        float chosenSum = 0.0f;
        // The minimum is compared with the sum of weights, not with a count of active frames: 50
        // frames at 0.5 count as 25. If the minimum is 30, a masked sum of 25 falls back to the
        // raw weights with overlap included, while 35 keeps the mask. The fallback is not tested
        // against the minimum again.
        if (minFrames <= maskedSum) {
            chosen = std::move(masked);
            chosenSum = maskedSum;
        } else {
            ++statistics_.fallbackMasks;
            chosen = std::move(raw);
            chosenSum = rawSum;
        }
        maskTimer.lap();
        if (!(chosenSum > 0.0f)) {
            ++statistics_.emptyMasks;
            continue;
        }

        PhaseTimer resampleTimer(statistics_.resampleTotal);
        // The reference below points either at chosen or at this vector, so neither may be moved
        // or changed until the model input is built.
        std::vector<float> storage;
        const std::vector<float>& model = resampled(chosen, storage);
        if (model.empty() || !(sum(model) > 0.0f)) {
            resampleTimer.lap();
            ++statistics_.emptyMasks;
            continue;
        }
        resampleTimer.lap();

        PhaseTimer embeddingTimer(statistics_.embeddingTotal);
        std::vector<float> embedding;
        // Similarity is judged on the mask at segmentation resolution, not on the resampled one. A
        // hit leaves the timer without a lap, so embeddingTotal holds model runs only.
        if (const std::vector<float>* cached = reusableEmbedding(s, chosen)) {
            ++statistics_.skipped;
            embedding = *cached;
        } else {
            const ml::MLMultiArray weightsInput = extractor_.prepareWeightsInput(model);
            embedding = extractor_.runEmbeddingModel(fbankFeatures, weightsInput);
            embeddingTimer.lap();
            if (reuseEnabled_) {
                // Stored only after a model run. Later masks are thus compared with the one that
                // really produced the embedding, and a chain of small changes cannot drift away
                // from it.
                reuseCache_[s] = CachedSpeakerEmbedding{chosen, embedding};
            }
        }
        accept(info, s, std::move(chosen), chosenSum, std::move(embedding));
    }
}

// Compares the masks by cosine similarity: (1, 1, 0) against (1, 0, 0) gives 1 / 1.414 = 0.707,
// enough for a threshold of 0.7 but not for 0.9. The returned pointer refers into the cache and is
// valid until that entry is replaced or the cache cleared, so the caller copies at once.
const std::vector<float>*
OfflineEmbeddingExtraction::reusableEmbedding(std::int64_t speaker,
                                              const std::vector<float>& weights) const {
    if (!reuseEnabled_) {
        return nullptr;
    }
    const auto entry = reuseCache_.find(speaker);
    if (entry == reuseCache_.end()) {
        return nullptr;
    }
    const std::vector<float>& mask = entry->second.mask;
    bool reuse = false;
    if (weights.size() == mask.size()) {
        const float denominator = std::sqrt(dot(weights, weights)) * std::sqrt(dot(mask, mask));
        // A zero-length mask has no direction, so its similarity counts as 0 and only a threshold
        // of 0 or less accepts it. Masks of different sizes are treated the same way.
        reuse = denominator > 0.0f ? dot(weights, mask) / denominator >= reuseThreshold_
                                   : reuseThreshold_ <= 0.0f;
    } else {
        reuse = reuseThreshold_ <= 0.0f;
    }
    return reuse ? &entry->second.embedding : nullptr;
}

// Fits a mask to the frame count the embedding model takes. The result is the input itself when
// the lengths agree, otherwise storage, which the caller must pass in empty: it comes back
// untouched when the target is below 1, and the caller reads empty as a rejection.
const std::vector<float>& OfflineEmbeddingExtraction::resampled(const std::vector<float>& weights,
                                                                std::vector<float>& storage) {
    const std::int64_t target = extractor_.weightFrameCount();
    if (std::int64_t(weights.size()) == target) {
        return weights;
    }
    if (target < 1) {
        return storage;
    }
    const auto length = std::int64_t(weights.size());
    // Windows usually share one frame count, so the coefficients are rebuilt only when the input
    // length changes.
    if (!coefficients_ || coefficientsInputLength_ != length) {
        coefficients_.emplace(length, target);
        coefficientsInputLength_ = length;
    }
    storage = coefficients_->interpolate(weights);
    return storage;
}

// Records an accepted embedding with its time span and queues it for PLDA. Weights 0, 0.5, 0.9, 0
// give frames 1 to 2; with a window at 10 s and 0.02 s frames that is 10.02 s to 10.06 s.
void OfflineEmbeddingExtraction::accept(const OfflineChunkBatchInfo& info, std::int64_t speaker,
                                        std::vector<float> weights, float chosenSum,
                                        std::vector<float> embedding) {
    const auto active = [](float value) {
        return value > activityThreshold;
    };
    const auto first = std::find_if(weights.begin(), weights.end(), active);
    const auto last = std::find_if(weights.rbegin(), weights.rend(), active);
    const std::int64_t startFrame = first == weights.end() ? 0 : first - weights.begin();
    // The reverse search yields the last active frame. When no weight passes the threshold both
    // frames are 0, and the time span is the window's first frame.
    const std::int64_t endFrame =
        first == weights.end() ? startFrame : std::int64_t(weights.rend() - last) - 1;

    OfflineEmbeddingPending record;
    record.chunkIndex = info.chunkIndex;
    record.speakerIndex = speaker;
    record.startFrame = startFrame;
    record.endFrame = endFrame;
    record.startTime = info.chunkOffsetSeconds + info.frameDuration * double(startFrame);
    record.endTime = info.chunkOffsetSeconds + info.frameDuration * double(endFrame + 1);
    record.frameWeights = std::move(weights);
    // Copied here because the original is moved into the PLDA input queue below.
    record.embedding256 = embedding;
    ++statistics_.valid;
    statistics_.totalActive += double(chosenSum);
    pendingEmbeddings_.push_back(std::move(embedding));
    pendingRecords_.push_back(std::move(record));
    if (std::int64_t(pendingRecords_.size()) == pldaBatchSize_) {
        flushPlda();
    }
}

// Projects the queued embeddings in one call and joins each projection with its record, keeping
// acceptance order.
void OfflineEmbeddingExtraction::flushPlda() {
    PhaseTimer timer(statistics_.pldaTotal);
    std::vector<std::vector<double>> rho = extractor_.pldaTransform().transform(pendingEmbeddings_);
    timer.lap();
    ++statistics_.pldaBatches;
    statistics_.pldaTransformed += std::int64_t(rho.size());
    // Checked before anything is appended, so a mismatch adds no partial batch to the results.
    if (rho.size() != pendingRecords_.size()) {
        throw OfflineDiarizationError::processingFailed(
            "PldaRho batch size mismatch (expected " + std::to_string(pendingRecords_.size()) +
            ", got " + std::to_string(rho.size()) + ")");
    }
    for (std::size_t i = 0; i < pendingRecords_.size(); ++i) {
        OfflineEmbeddingPending& record = pendingRecords_[i];
        // The values are positional and must follow the field order of TimedEmbedding; neighbours
        // of the same type could be swapped without a compile error.
        results_.push_back(TimedEmbedding{record.chunkIndex, record.speakerIndex, record.startFrame,
                                          record.endFrame, std::move(record.frameWeights),
                                          record.startTime, record.endTime,
                                          std::move(record.embedding256), std::move(rho[i])});
    }
    pendingEmbeddings_.clear();
    pendingRecords_.clear();
}

} // namespace kestrune
