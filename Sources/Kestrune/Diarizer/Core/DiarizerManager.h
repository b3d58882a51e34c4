#pragma once

#include "AudioValidation.h"
#include "DiarizationResult.h"
#include "DiarizerConfig.h"
#include "DiarizerModels.h"
#include "Kestrune/Diarizer/Clustering/SpeakerManager.h"
#include "Kestrune/Diarizer/Extraction/EmbeddingExtractor.h"
#include "Kestrune/Diarizer/Segmentation/SegmentationProcessor.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// The chunked online diarizer: who spoke when in 16 kHz mono samples. Each
// chunk (10 s by default) is segmented into at most three local speakers,
// each embedded, and the embeddings are matched against a speaker database
// that lives as long as the manager, so successive calls keep the same
// global ids ("1", "2", ...). Not locked: one caller at a time.
class DiarizerManager {
public:
    // Samples per second the models take.
    static constexpr int modelSampleRate = 16000;

    explicit DiarizerManager(DiarizerConfig config = DiarizerConfig::defaults());
    DiarizerManager(const DiarizerManager&) = delete;
    DiarizerManager& operator=(const DiarizerManager&) = delete;

    // Whether models are present.
    bool isAvailable() const { return models_.has_value(); }
    std::optional<ml::MLModel> segmentationModel() const;

    const SegmentationProcessor& segmentationProcessor() const { return segmentationProcessor_; }
    const std::shared_ptr<EmbeddingExtractor>& embeddingExtractor() const {
        return embeddingExtractor_;
    }
    void setEmbeddingExtractor(std::shared_ptr<EmbeddingExtractor> extractor) {
        embeddingExtractor_ = std::move(extractor);
    }
    SpeakerManager& speakerManager() { return speakerManager_; }
    const SpeakerManager& speakerManager() const { return speakerManager_; }
    void setSpeakerManager(SpeakerManager speakerManager) {
        speakerManager_ = std::move(speakerManager);
    }

    // Takes the models (replacing earlier ones) and makes a new embedding
    // extractor over the embedding model. The speaker database stays.
    void initialize(DiarizerModels models);
    // Drops the models; the extractor and the speaker database stay.
    void cleanup();

    bool validateEmbedding(std::span<const float> embedding) const;
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    // Loads known speakers; an id already in the database stays unchanged.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // One raw embedding for the whole stretch, every frame of the
    // segmentation model's output counted. Throws DiarizerError:
    // notInitialized without models or extractor; processingFailed when the
    // model description gives no frame count; embeddingExtractionFailed when
    // the extractor returns nothing.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples);

    // Diarizes the samples chunk by chunk, every time shifted by `atTime`
    // seconds; segments in chunk order. Throws DiarizerError: notInitialized
    // without models (or without extractor once a chunk is segmented);
    // processingFailed for a sample rate other than 16000, for chunk
    // settings that are not finite or give equal rounded duration and
    // overlap, and for a segmentation without frames. Model errors end the
    // call unchanged; speakers earlier chunks created stay in the database.
    DiarizationResult performCompleteDiarization(std::span<const float> samples, int sampleRate,
                                                 double atTime);

private:
    struct ChunkTimings {
        double segmentationSeconds = 0;
        double embeddingSeconds = 0;
        double clusteringSeconds = 0;
    };
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        ChunkTimings timings;
    };

    ChunkResult processChunkWithSpeakerTracking(std::span<const float> chunk, double chunkOffset,
                                                const DiarizerModels& models,
                                                std::int64_t chunkSize,
                                                std::vector<float>& chunkBuffer);
    // The global id of each local speaker; empty for one with too little
    // activity, an invalid embedding or no speaker from the database.
    std::vector<std::string> assignSpeakerIds(const std::vector<std::vector<float>>& embeddings,
                                              const std::vector<float>& activities);

    AppLogger logger_;
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor_;
    AudioValidation audioValidation_;
    SpeakerManager speakerManager_;
};

} // namespace kestrune
