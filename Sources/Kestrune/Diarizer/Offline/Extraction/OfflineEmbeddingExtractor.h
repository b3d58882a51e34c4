#pragma once

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationChunkStream.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationOutput.h"
#include "Kestrune/Diarizer/Offline/Core/TimedEmbedding.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Audio/AudioSampleSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "PLDATransform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {

// Turns the offline segmentation into one speaker embedding per window and
// local speaker: cuts each window's audio, runs the filter-bank model on
// batches of windows, weights the features with each speaker's per-frame
// mask (optionally without the frames where speakers overlap), runs the
// embedding model and projects the embeddings through PLDA in batches.
//
// The extractor is a value; copies share the models and the buffer pool.
// The pool's mask matrices are reused from window to window, so one
// extractor serves one extraction at a time.
class OfflineEmbeddingExtractor {
public:
    // Reads the models' descriptions. Throws
    // OfflineDiarizationError(invalidConfiguration), after logging the same
    // text at error level, when a model lacks a feature the extraction needs.
    OfflineEmbeddingExtractor(ml::MLModel fbankModel, ml::MLModel embeddingModel,
                              PLDATransform pldaTransform, OfflineDiarizerConfig config);

    // The embeddings of a finished segmentation of `audio`, mono samples at
    // the configured rate.
    std::vector<TimedEmbedding> extractEmbeddings(std::vector<float> audio,
                                                  const SegmentationOutput& segmentation,
                                                  const std::stop_token& stopToken = {}) const;
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  const SegmentationOutput& segmentation,
                                                  const std::stop_token& stopToken = {}) const;
    // The embeddings of the windows as the stream delivers them, in the
    // order they were accepted: by window, then by local speaker. Closes the
    // stream when it stops reading. Throws the stream's, the source's, the
    // models', the buffer pool's and the PLDA transform's errors unchanged,
    // OfflineDiarizationError(processingFailed) for a model answer it cannot
    // use, and CancellationError when a stop is requested as a window
    // arrives. Nothing is returned on failure.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audioSource,
                                                  const SegmentationChunkStream& segmentationStream,
                                                  const std::stop_token& stopToken = {}) const;

    // The windows of a finished segmentation as a finished stream: a missing
    // offset is windowDurationSeconds × index, missing log-probabilities an
    // empty list; windows without speaker weights are left out.
    static SegmentationChunkStream chunkStream(const SegmentationOutput& segmentation,
                                               double windowDurationSeconds);

    const OfflineDiarizerConfig& config() const { return config_; }
    const PLDATransform& pldaTransform() const { return pldaTransform_; }
    const std::shared_ptr<ml::ANEMemoryOptimizer>& memoryOptimizer() const {
        return memoryOptimizer_;
    }
    const std::vector<std::int64_t>& fbankInputShape() const { return fbankInputShape_; }
    const std::vector<std::int64_t>& weightInputShape() const { return weightInputShape_; }
    std::int64_t audioSampleCount() const { return audioSampleCount_; }
    std::int64_t weightFrameCount() const { return weightFrameCount_; }
    std::int64_t modelBatchLimit() const { return modelBatchLimit_; }

    // Reports a failed write of the profiling line; category
    // "OfflineEmbedding".
    static const AppLogger& profilingLogger();

    // Model set-up helpers over a feature's description (null for none).
    // The last extent when it is at least 1, else the one before it, else
    // the fallback.
    static std::int64_t resolveElementCount(const ml::MLFeatureDescription* constraint,
                                            std::int64_t fallback);
    // The rank of the first enumerated shape, else of the default shape,
    // else the number of size ranges.
    static std::int64_t dimensionHint(const ml::MLFeatureDescription* constraint);
    // The first non-empty enumerated shape, else the default shape, else the
    // ranges' lower bounds, else the fallback; extents below 1 replaced by
    // the fallback's and every extent raised to at least 1.
    static std::vector<std::int64_t> sanitizedShape(const ml::MLFeatureDescription* constraint,
                                                    const std::vector<std::int64_t>& fallback);
    static std::vector<std::int64_t> sanitizedShape(const std::vector<std::int64_t>& shape,
                                                    const std::vector<std::int64_t>& fallback);

    // The steps of one extraction, used by OfflineEmbeddingExtraction.
    // Runs both models once on silence, discarding the result.
    void performEmbeddingWarmup() const;
    // A zeroed array of the filter-bank input shape holding the first
    // min(length, audioSampleCount) samples.
    ml::MLMultiArray prepareFbankInput(std::span<const float> chunk) const;
    // One feature array per input, in input order.
    std::vector<ml::MLMultiArray>
    runFbankBatch(const std::vector<ml::MLMultiArray>& audioArrays) const;
    // A zeroed array of the weight input shape holding the first
    // min(weightFrameCount, size) weights.
    ml::MLMultiArray prepareWeightsInput(std::span<const float> weights) const;
    std::vector<float> runEmbeddingModel(const ml::MLMultiArray& fbankFeatures,
                                         const ml::MLMultiArray& weightsArray) const;
    // Writes the line to standard error behind "[Profiling] ".
    void emitProfileLog(const std::string& message) const;
    const AppLogger& logger() const { return logger_; }

private:
    ml::MLModel fbankModel_;
    ml::MLModel embeddingModel_;
    PLDATransform pldaTransform_;
    OfflineDiarizerConfig config_;
    AppLogger logger_;
    std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer_;
    std::vector<std::int64_t> fbankInputShape_;
    std::vector<std::int64_t> weightInputShape_;
    std::int64_t audioSampleCount_ = 0;
    std::int64_t weightFrameCount_ = 0;
    std::int64_t modelBatchLimit_ = 1;
};

} // namespace kestrune
