/*
 * Builds Sortformer configurations and derives frame counts and durations from them. The named
 * presets all pass through make, which raises or caps the lengths that depend on each other, so a
 * preset obeys the same limits as a caller's own values. The context lengths, the FIFO length and
 * the score settings are copied unchecked.
 */
#include "SortformerConfig.h"

#include "Kestrune/ModelNamesDiarization.h"

#include <algorithm>

namespace kestrune {

namespace {

SortformerConfig preset(ModelNames::Sortformer::Variant variant) {
    return SortformerConfig::make(ModelNames::Sortformer::defaultConfiguration(variant));
}

} // namespace

// Starts from a default-constructed config, so whatever is not assigned below keeps its default,
// whatever `fields` holds.
SortformerConfig SortformerConfig::make(const SortformerConfig& fields) {
    SortformerConfig config;
    config.modelVariant = fields.modelVariant;
    config.chunkLen = std::max(fields.chunkLen, 1);
    config.chunkLeftContext = fields.chunkLeftContext;
    config.chunkRightContext = fields.chunkRightContext;
    config.fifoLen = fields.fifoLen;
    config.spkcacheSilFramesPerSpk = fields.spkcacheSilFramesPerSpk;
    // Four is the model's fixed speaker count: every speaker keeps room for
    // its silence frames and at least one frame of its own.
    config.spkcacheLen = std::max((fields.spkcacheSilFramesPerSpk + 1) * 4, fields.spkcacheLen);
    // Uses the chunk length already raised to at least 1, so it must follow that assignment. With
    // chunkLen 6 and fifoLen 40, a period of 300 becomes 46 and a period of 2 becomes 6. The lower
    // bound is applied last and wins if the two conflict.
    config.spkcacheUpdatePeriod = std::max(
        std::min(fields.spkcacheUpdatePeriod, fields.fifoLen + config.chunkLen), config.chunkLen);
    config.debugMode = fields.debugMode;
    config.silenceThreshold = fields.silenceThreshold;
    config.predScoreThreshold = fields.predScoreThreshold;
    config.scoresBoostLatest = fields.scoresBoostLatest;
    config.strongBoostRate = fields.strongBoostRate;
    config.weakBoostRate = fields.weakBoostRate;
    config.minPosScoresRate = fields.minPosScoresRate;
    return config;
}

SortformerConfig SortformerConfig::defaultPreset() {
    return fastV2_1();
}

SortformerConfig SortformerConfig::fastV2() {
    return preset(ModelNames::Sortformer::Variant::fastV2);
}

SortformerConfig SortformerConfig::fastV2_1() {
    return preset(ModelNames::Sortformer::Variant::fastV2_1);
}

SortformerConfig SortformerConfig::balancedV2() {
    return preset(ModelNames::Sortformer::Variant::balancedV2);
}

SortformerConfig SortformerConfig::balancedV2_1() {
    return preset(ModelNames::Sortformer::Variant::balancedV2_1);
}

SortformerConfig SortformerConfig::highContextV2() {
    return preset(ModelNames::Sortformer::Variant::highContextV2);
}

SortformerConfig SortformerConfig::highContextV2_1() {
    return preset(ModelNames::Sortformer::Variant::highContextV2_1);
}

float SortformerConfig::frameDurationSeconds() const {
    // Each factor is converted to float first, as integer division would drop the fraction of a
    // second.
    return float(subsamplingFactor) * float(melStride) / float(sampleRate);
}

int SortformerConfig::chunkMelFrames() const {
    // Lengths and contexts are counted in subsampled frames, and the factor turns them into mel
    // frames: 6 with contexts 1 and 7 gives 14 times the factor.
    return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor;
}

int SortformerConfig::coreFrames() const {
    return chunkLen * subsamplingFactor;
}

bool SortformerConfig::isCompatible(const SortformerConfig& other) const {
    // Compares the total input length, not its parts: with equal subsampling, 6+1+7 matches 4+3+7.
    // Thresholds, boost rates and the update period play no part.
    return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen &&
           spkcacheLen == other.spkcacheLen;
}

} // namespace kestrune
