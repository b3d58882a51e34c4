#pragma once

#include <optional>

namespace kestrune {

namespace ModelNames::Sortformer {
enum class Variant;
} // namespace ModelNames::Sortformer

// Settings of the streaming Sortformer diarizer: its frame and speaker-cache
// layout, front end and score thresholds. The fields whose starting value
// the package fixes start at it; the others (the variant, the speaker count
// and the encoder and mel layout) start at zero. A model variant's complete
// configuration comes from ModelNames::Sortformer::defaultConfiguration().
struct SortformerConfig {
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    int numSpeakers = 0;
    int preEncoderDims = 0;
    int subsamplingFactor = 0;
    // Chunk layout, in encoder frames.
    int chunkLen = 6;
    int chunkLeftContext = 0;
    int chunkRightContext = 0;
    int fifoLen = 40;
    int spkcacheLen = 188;
    int spkcacheUpdatePeriod = 31;
    int spkcacheSilFramesPerSpk = 0;
    bool debugMode = false;
    int sampleRate = 0;
    int melWindow = 400;
    int melStride = 0;
    int melFeatures = 0;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int maxIndex = 99999;

    friend bool operator==(const SortformerConfig&, const SortformerConfig&) = default;
};

} // namespace kestrune
