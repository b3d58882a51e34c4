#pragma once

#include "EmbeddingExtractionStatistics.h"
#include "Kestrune/Diarizer/Offline/Core/FrameMatrix.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationChunkStream.h"
#include "Kestrune/Diarizer/Offline/Core/TimedEmbedding.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Audio/AudioSampleSource.h"
#include "WeightInterpolation.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrune {

class OfflineEmbeddingExtractor;

// One run of OfflineEmbeddingExtractor over a stream of segmentation
// windows: the filter-bank queue, the embedding queue waiting for PLDA, the
// per-speaker reuse cache and the statistics. Nothing of it outlives run().
class OfflineEmbeddingExtraction {
public:
    OfflineEmbeddingExtraction(const OfflineEmbeddingExtractor& extractor,
                               const AudioSampleSource& audioSource, std::stop_token stopToken);

    // Reads the stream to its end and returns the accepted embeddings in
    // acceptance order. Closes the stream however it returns.
    std::vector<TimedEmbedding> run(const SegmentationChunkStream& stream);

private:
    struct OfflineChunkBatchInfo {
        std::int64_t chunkIndex = 0;
        double chunkOffsetSeconds = 0;
        double frameDuration = 0;
        FrameMatrix speakerWeights;
    };
    struct OfflineEmbeddingPending {
        std::int64_t chunkIndex = 0;
        std::int64_t speakerIndex = 0;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        std::vector<float> frameWeights;
        double startTime = 0;
        double endTime = 0;
        std::vector<float> embedding256;
    };
    struct CachedSpeakerEmbedding {
        std::vector<float> mask;
        std::vector<float> embedding;
    };

    void queueChunk(SegmentationChunk chunk);
    void processFbankBatch();
    void processChunk(const OfflineChunkBatchInfo& info, const ml::MLMultiArray& fbankFeatures);
    // The cached embedding of the speaker slot when the rules allow reusing
    // it for these chosen weights.
    const std::vector<float>* reusableEmbedding(std::int64_t speaker,
                                                const std::vector<float>& weights) const;
    const std::vector<float>& resampled(const std::vector<float>& weights,
                                        std::vector<float>& storage);
    void accept(const OfflineChunkBatchInfo& info, std::int64_t speaker, std::vector<float> weights,
                float chosenSum, std::vector<float> embedding);
    void flushPlda();

    const OfflineEmbeddingExtractor& extractor_;
    const AudioSampleSource& audioSource_;
    std::stop_token stopToken_;

    std::int64_t fbankBatchSize_ = 1;
    std::int64_t pldaBatchSize_ = 1;
    std::int64_t windowSamples_ = 0;
    std::int64_t totalSamples_ = 0;
    bool reuseEnabled_ = false;
    float reuseThreshold_ = 0;

    std::vector<float> windowBuffer_;
    std::vector<ml::MLMultiArray> fbankInputs_;
    std::vector<OfflineChunkBatchInfo> fbankInfos_;
    std::vector<std::vector<float>> pendingEmbeddings_;
    std::vector<OfflineEmbeddingPending> pendingRecords_;
    std::map<std::int64_t, CachedSpeakerEmbedding> reuseCache_;
    // For the last mask length that needed resampling.
    std::optional<WeightInterpolation::InterpolationCoefficients> coefficients_;
    std::int64_t coefficientsInputLength_ = 0;
    std::vector<TimedEmbedding> results_;
    EmbeddingExtractionStatistics statistics_;
};

} // namespace kestrune
