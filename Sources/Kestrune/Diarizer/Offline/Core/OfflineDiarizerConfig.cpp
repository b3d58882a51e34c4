/*
 * Fills, copies, checks and converts the settings of the diarizer. Both constructors and the
 * setters accept values unchecked; validate() is the separate step that rejects values out of
 * range, and it changes nothing. The withSpeakers overloads return altered copies, leaving the
 * original as it was. The sample counts are recomputed from seconds, rate and ratio on each call,
 * so they follow later changes to those fields, and they guard their own conversion even if
 * validate() was not called.
 */
#include "OfflineDiarizerConfig.h"

#include "Kestrune/Shared/Text/FloatText.h"
#include "OfflineDiarizationError.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kestrune {
namespace {

// A product in samples truncated toward zero, when it is finite and fits.
std::int64_t truncatedSampleCount(double product, const char* what) {
    // A double holds 2^63 exactly but not the largest int64, 2^63 - 1. The upper test therefore
    // rejects the limit itself, while -2^63 does fit and is let through.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(product) || product >= limit || product < -limit) {
        throw OfflineDiarizationError::invalidConfiguration(
            std::string(what) + " of " + FloatText::decimal(product) +
            " samples is not a usable sample count");
    }
    // The range test must come first: converting a double that is NaN or out of range to an
    // integer is undefined behaviour.
    return static_cast<std::int64_t>(product);
}

} // namespace

OfflineDiarizerConfig::OfflineDiarizerConfig(Segmentation segmentation, Embedding embedding,
                                             Clustering clustering, VBx vbx,
                                             PostProcessing postProcessing, Export exportSettings,
                                             bool exposeChunkEmbeddings)
    : segmentation(std::move(segmentation))
    , embedding(std::move(embedding))
    , clustering(std::move(clustering))
    , vbx(std::move(vbx))
    , postProcessing(std::move(postProcessing))
    , exportSettings(std::move(exportSettings))
    , exposeChunkEmbeddings(exposeChunkEmbeddings) {}

// The groups are filled by position, in the order their fields are declared in the header, which
// differs from the parameter order here. Many neighbours share a type, so reordering fields in a
// group would still compile but put values in the wrong settings.
OfflineDiarizerConfig::OfflineDiarizerConfig(
    double clusteringThreshold, double Fa, double Fb, double windowDuration,
    std::int64_t sampleRate, double segmentationStepRatio, std::int64_t embeddingBatchSize,
    bool embeddingExcludeOverlap, EmbeddingSkipStrategy embeddingSkipStrategy,
    double minSegmentDuration, double minGapDuration, bool exclusiveSegments,
    float speechOnsetThreshold, float speechOffsetThreshold, double segmentationMinDurationOn,
    double segmentationMinDurationOff, std::int64_t maxVBxIterations, double convergenceTolerance,
    std::optional<std::string> embeddingExportPath)
    : segmentation{windowDuration,
                   sampleRate,
                   segmentationMinDurationOn,
                   segmentationMinDurationOff,
                   segmentationStepRatio,
                   speechOnsetThreshold,
                   speechOffsetThreshold}
    , embedding{embeddingBatchSize, embeddingExcludeOverlap, minSegmentDuration,
                embeddingSkipStrategy}
    , clustering{clusteringThreshold, Fa, Fb, std::nullopt, std::nullopt, std::nullopt}
    , vbx{maxVBxIterations, convergenceTolerance}
    , postProcessing{minGapDuration, exclusiveSegments}
    , exportSettings{std::move(embeddingExportPath)}
    , exposeChunkEmbeddings(false) {}

// Either bound may be absent; passing none for both removes every speaker constraint from the
// copy. The exact count is cleared so that bounds and an exact count are not set together.
OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::optional<std::int64_t> min,
                                                          std::optional<std::int64_t> max) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers = std::nullopt;
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::int64_t exactly) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = std::nullopt;
    copy.clustering.maxSpeakers = std::nullopt;
    copy.clustering.numSpeakers = exactly;
    return copy;
}

// Checks run in a fixed order and the first failure throws, so a configuration with several bad
// settings reports just one. Batch size failures use their own case, invalidBatchSize; the others
// use invalidConfiguration.
void OfflineDiarizerConfig::validate() const {
    using Error = OfflineDiarizationError;
    using FloatText::decimal;
    using FloatText::shortestWithFraction;

    // Every check is written so that NaN fails it.
    const double threshold = clustering.threshold;
    // The upper bound is inclusive: 1.41 passes, 1.42 throws.
    if (!(threshold > 0 && threshold <= std::numbers::sqrt2)) {
        throw Error::invalidConfiguration("clustering.threshold must be within (0, sqrt(2)], got " +
                                          decimal(threshold));
    }
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0)) {
        throw Error::invalidConfiguration(
            "clustering warm-start Fa/Fb must be positive (Fa=" + decimal(clustering.warmStartFa) +
            ", Fb=" + decimal(clustering.warmStartFb) + ")");
    }
    // Positive infinity passes this test; samplesPerWindow() is what rejects it, since the product
    // is then not finite.
    if (!(segmentation.windowDurationSeconds > 0)) {
        throw Error::invalidConfiguration(
            "segmentation.windowDurationSeconds must be positive, got " +
            decimal(segmentation.windowDurationSeconds));
    }
    if (segmentation.sampleRate < 1) {
        throw Error::invalidConfiguration("sampleRate must be positive");
    }
    // A ratio of 1 places windows end to end. Above 1 the hop would exceed the window and leave
    // audio between windows uncovered.
    if (!(segmentation.stepRatio > 0 && segmentation.stepRatio <= 1)) {
        throw Error::invalidConfiguration("segmentation.stepRatio must be within (0, 1], got " +
                                          decimal(segmentation.stepRatio));
    }
    if (embedding.batchSize < 1) {
        throw Error::invalidBatchSize("embeddingBatchSize must be > 0");
    }
    if (embedding.batchSize > 32) {
        throw Error::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    }
    if (vbx.maxIterations < 1) {
        throw Error::invalidConfiguration("maxVBxIterations must be > 0, got " +
                                          std::to_string(vbx.maxIterations));
    }
    if (!(vbx.convergenceTolerance > 0)) {
        throw Error::invalidConfiguration("convergenceTolerance must be positive");
    }
    // Zero is allowed for this and the next three durations, unlike the window length, which must
    // be above zero.
    if (!(embedding.minSegmentDurationSeconds >= 0)) {
        throw Error::invalidConfiguration("embedding.minSegmentDuration must be >= 0");
    }
    if (!(postProcessing.minGapDurationSeconds >= 0)) {
        throw Error::invalidConfiguration("minGapDuration must be >= 0");
    }
    if (!(segmentation.minDurationOn >= 0)) {
        throw Error::invalidConfiguration("segmentation.minDurationOn must be >= 0");
    }
    if (!(segmentation.minDurationOff >= 0)) {
        throw Error::invalidConfiguration("segmentation.minDurationOff must be >= 0");
    }
    const float onset = segmentation.speechOnsetThreshold;
    if (!(onset >= 0 && onset <= 1)) {
        throw Error::invalidConfiguration("speechOnsetThreshold must be within [0, 1], got " +
                                          shortestWithFraction(onset));
    }
    const float offset = segmentation.speechOffsetThreshold;
    // Must follow the onset check, because onset is the upper bound here. Equal thresholds pass,
    // as with the defaults of 0.5 each; onset 0.5 with offset 0.6 throws.
    if (!(offset >= 0 && offset <= onset)) {
        throw Error::invalidConfiguration(
            "speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
            shortestWithFraction(offset));
    }
}

// With the defaults, 10.0 s at 16000 Hz gives 160000 samples.
std::int64_t OfflineDiarizerConfig::samplesPerWindow() const {
    return truncatedSampleCount(segmentation.windowDurationSeconds *
                                    static_cast<double>(segmentation.sampleRate),
                                "A window");
}

std::int64_t OfflineDiarizerConfig::samplesPerStep() const {
    const std::int64_t window = samplesPerWindow();
    // The ratio applies to the already truncated window: 0.2 of 160000 gives 32000. A tiny window
    // can truncate to zero, as 0.2 of 3 samples is 0.6, so the floor of 1 keeps successive window
    // starts apart.
    return std::max<std::int64_t>(
        1, truncatedSampleCount(segmentation.stepRatio * static_cast<double>(window), "A step"));
}

} // namespace kestrune
