#pragma once

#include <optional>

namespace kestrune {

namespace ModelNames::Sortformer {
enum class Variant;
} // namespace ModelNames::Sortformer

// Settings of the streaming Sortformer diarizer: its frame and speaker-cache
// layout, front end and score thresholds. Chunk, FIFO and cache lengths are in
// model frames (one model frame = `subsamplingFactor` mel frames = 80 ms).
// The inline values are those of the fastV2_1 preset, without a variant.
// Setting a field directly bypasses the adjustments that make() applies.
struct SortformerConfig {
    std::optional<ModelNames::Sortformer::Variant> modelVariant = std::nullopt;
    int numSpeakers = 4;
    int preEncoderDims = 512;
    int subsamplingFactor = 8;
    // Chunk layout, in model frames.
    int chunkLen = 6;
    int chunkLeftContext = 1;
    int chunkRightContext = 7;
    int fifoLen = 40;
    int spkcacheLen = 188;
    int spkcacheUpdatePeriod = 31;
    int spkcacheSilFramesPerSpk = 3;
    bool debugMode = false;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int melFeatures = 128;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int maxIndex = 99999;

    // The configuration made from the adjustable fields of `fields`: the
    // fixed ones (speaker count, embedding width, subsampling, the mel front
    // end and maxIndex) take their inline values whatever `fields` holds, and
    // three values are adjusted in this order:
    //   chunkLen at least 1;
    //   spkcacheLen at least (spkcacheSilFramesPerSpk + 1) * 4;
    //   spkcacheUpdatePeriod within [chunkLen, fifoLen + chunkLen].
    static SortformerConfig make(const SortformerConfig& fields);

    // The presets; defaultPreset() is fastV2_1().
    static SortformerConfig defaultPreset();
    static SortformerConfig fastV2();
    static SortformerConfig fastV2_1();
    static SortformerConfig balancedV2();
    static SortformerConfig balancedV2_1();
    static SortformerConfig highContextV2();
    static SortformerConfig highContextV2_1();

    // Seconds per model frame (0.08 with every preset).
    float frameDurationSeconds() const;
    // Mel frames of one chunk with both contexts.
    int chunkMelFrames() const;
    // Mel frames of one chunk's core.
    int coreFrames() const;

    // True when both share the shapes that fix the model's input arrays:
    // chunk mel frames, FIFO length and speaker-cache length.
    bool isCompatible(const SortformerConfig& other) const;

    friend bool operator==(const SortformerConfig&, const SortformerConfig&) = default;
};

} // namespace kestrune
