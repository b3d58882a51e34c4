#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// Settings of the offline (batch) speaker diarizer, in seven groups. The
// batch diarizer validates a configuration once before a recording; the
// stages only read it.
struct OfflineDiarizerConfig {
    // Sliding-window segmentation.
    struct Segmentation {
        // Seconds per window.
        double windowDurationSeconds = 10.0;
        // Hz of the audio the pipeline works on.
        std::int64_t sampleRate = 16000;
        // Seconds: least segment duration and merge gap of the reconstruction.
        double minDurationOn = 0.0;
        double minDurationOff = 0.0;
        // Hop between window starts, as a fraction of the window.
        double stepRatio = 0.2;
        float speechOnsetThreshold = 0.5f;
        // Never above the onset threshold.
        float speechOffsetThreshold = 0.5f;

        static Segmentation community() { return {}; }
        friend bool operator==(const Segmentation&, const Segmentation&) = default;
    };

    // Whether an embedding may be reused for a similar speaker mask.
    class EmbeddingSkipStrategy {
    public:
        enum class Kind {
            maskSimilarity,
            none,
        };

        static EmbeddingSkipStrategy maskSimilarity(float threshold) {
            return {Kind::maskSimilarity, threshold};
        }
        static EmbeddingSkipStrategy none() { return {Kind::none, 0.0f}; }

        Kind kind() const { return kind_; }
        // The similarity threshold of maskSimilarity; 0 for none.
        float threshold() const { return threshold_; }

        friend bool operator==(const EmbeddingSkipStrategy&,
                               const EmbeddingSkipStrategy&) = default;

    private:
        EmbeddingSkipStrategy(Kind kind, float threshold) : kind_(kind), threshold_(threshold) {}

        Kind kind_;
        float threshold_;
    };

    // Speaker-embedding extraction.
    struct Embedding {
        // Windows per filter-bank batch and embeddings per PLDA batch, 1 to 32.
        std::int64_t batchSize = 32;
        bool excludeOverlap = true;
        // Seconds of speech an overlap-free mask must keep.
        double minSegmentDurationSeconds = 1.0;
        EmbeddingSkipStrategy skipStrategy = EmbeddingSkipStrategy::none();

        static Embedding community() { return {}; }
        friend bool operator==(const Embedding&, const Embedding&) = default;
    };

    // Agglomerative clustering and the number of speakers.
    struct Clustering {
        // Within (0, √2].
        double threshold = 0.6;
        double warmStartFa = 0.07;
        double warmStartFb = 0.8;
        std::optional<std::int64_t> minSpeakers = std::nullopt;
        std::optional<std::int64_t> maxSpeakers = std::nullopt;
        std::optional<std::int64_t> numSpeakers = std::nullopt;

        static Clustering community() { return {}; }
        friend bool operator==(const Clustering&, const Clustering&) = default;
    };

    // VBx refinement.
    struct VBx {
        std::int64_t maxIterations = 20;
        double convergenceTolerance = 0.0001;

        static VBx community() { return {}; }
        friend bool operator==(const VBx&, const VBx&) = default;
    };

    // Segment merging.
    struct PostProcessing {
        // Seconds: the shortest gap kept between two segments of a speaker.
        double minGapDurationSeconds = 0.1;
        bool exclusiveSegments = true;

        static PostProcessing community() { return {}; }
        friend bool operator==(const PostProcessing&, const PostProcessing&) = default;
    };

    // Optional export of the clustered embeddings.
    struct Export {
        std::optional<std::string> embeddingsPath = std::nullopt;

        static Export none() { return {}; }
        friend bool operator==(const Export&, const Export&) = default;
    };

    Segmentation segmentation;
    Embedding embedding;
    Clustering clustering;
    VBx vbx;
    PostProcessing postProcessing;
    Export exportSettings;
    bool exposeChunkEmbeddings = false;

    // Every field at its default.
    OfflineDiarizerConfig() = default;
    OfflineDiarizerConfig(Segmentation segmentation, Embedding embedding, Clustering clustering,
                          VBx vbx, PostProcessing postProcessing, Export exportSettings,
                          bool exposeChunkEmbeddings);
    // The groups filled from flat values; no speaker counts, no chunk
    // embeddings exposed.
    OfflineDiarizerConfig(double clusteringThreshold, double Fa, double Fb, double windowDuration,
                          std::int64_t sampleRate, double segmentationStepRatio,
                          std::int64_t embeddingBatchSize, bool embeddingExcludeOverlap,
                          EmbeddingSkipStrategy embeddingSkipStrategy, double minSegmentDuration,
                          double minGapDuration, bool exclusiveSegments, float speechOnsetThreshold,
                          float speechOffsetThreshold, double segmentationMinDurationOn,
                          double segmentationMinDurationOff, std::int64_t maxVBxIterations,
                          double convergenceTolerance,
                          std::optional<std::string> embeddingExportPath);

    // The defaults: the five community presets, no export.
    static OfflineDiarizerConfig defaults() { return {}; }

    // A copy with these speaker bounds and no exact count.
    OfflineDiarizerConfig withSpeakers(std::optional<std::int64_t> min,
                                       std::optional<std::int64_t> max) const;
    // A copy with this exact speaker count and no bounds.
    OfflineDiarizerConfig withSpeakers(std::int64_t exactly) const;

    // Throws OfflineDiarizationError for the first setting out of range.
    void validate() const;

    // The window and the hop between window starts in samples, truncated;
    // the hop is at least 1. Throw OfflineDiarizationError
    // (invalidConfiguration) when the product is not finite or does not fit
    // a sample count.
    std::int64_t samplesPerWindow() const;
    std::int64_t samplesPerStep() const;

    // Flat access to the settings the stages read.
    double clusteringThreshold() const { return clustering.threshold; }
    void setClusteringThreshold(double value) { clustering.threshold = value; }
    double Fa() const { return clustering.warmStartFa; }
    void setFa(double value) { clustering.warmStartFa = value; }
    double Fb() const { return clustering.warmStartFb; }
    void setFb(double value) { clustering.warmStartFb = value; }
    double windowDuration() const { return segmentation.windowDurationSeconds; }
    void setWindowDuration(double value) { segmentation.windowDurationSeconds = value; }
    std::int64_t sampleRate() const { return segmentation.sampleRate; }
    void setSampleRate(std::int64_t value) { segmentation.sampleRate = value; }
    double segmentationStepRatio() const { return segmentation.stepRatio; }
    void setSegmentationStepRatio(double value) { segmentation.stepRatio = value; }
    double segmentationMinDurationOn() const { return segmentation.minDurationOn; }
    void setSegmentationMinDurationOn(double value) { segmentation.minDurationOn = value; }
    double segmentationMinDurationOff() const { return segmentation.minDurationOff; }
    void setSegmentationMinDurationOff(double value) { segmentation.minDurationOff = value; }
    float speechOnsetThreshold() const { return segmentation.speechOnsetThreshold; }
    void setSpeechOnsetThreshold(float value) { segmentation.speechOnsetThreshold = value; }
    float speechOffsetThreshold() const { return segmentation.speechOffsetThreshold; }
    void setSpeechOffsetThreshold(float value) { segmentation.speechOffsetThreshold = value; }
    std::int64_t embeddingBatchSize() const { return embedding.batchSize; }
    void setEmbeddingBatchSize(std::int64_t value) { embedding.batchSize = value; }
    bool embeddingExcludeOverlap() const { return embedding.excludeOverlap; }
    void setEmbeddingExcludeOverlap(bool value) { embedding.excludeOverlap = value; }
    EmbeddingSkipStrategy embeddingSkipStrategy() const { return embedding.skipStrategy; }
    void setEmbeddingSkipStrategy(EmbeddingSkipStrategy value) { embedding.skipStrategy = value; }
    double minSegmentDuration() const { return embedding.minSegmentDurationSeconds; }
    void setMinSegmentDuration(double value) { embedding.minSegmentDurationSeconds = value; }
    std::int64_t maxVBxIterations() const { return vbx.maxIterations; }
    void setMaxVBxIterations(std::int64_t value) { vbx.maxIterations = value; }
    double convergenceTolerance() const { return vbx.convergenceTolerance; }
    void setConvergenceTolerance(double value) { vbx.convergenceTolerance = value; }
    double minGapDuration() const { return postProcessing.minGapDurationSeconds; }
    void setMinGapDuration(double value) { postProcessing.minGapDurationSeconds = value; }
    bool exclusiveSegments() const { return postProcessing.exclusiveSegments; }
    void setExclusiveSegments(bool value) { postProcessing.exclusiveSegments = value; }
    const std::optional<std::string>& embeddingExportPath() const {
        return exportSettings.embeddingsPath;
    }
    void setEmbeddingExportPath(std::optional<std::string> value) {
        exportSettings.embeddingsPath = std::move(value);
    }

    friend bool operator==(const OfflineDiarizerConfig&, const OfflineDiarizerConfig&) = default;
};

} // namespace kestrune
