#pragma once

#include <cstdint>
#include <optional>

namespace kestrune {

// How speech probabilities become speech regions, in batch and in streams.
// Every value is checked when the configuration is made: one outside its
// allowed range, or a duration whose sample count does not fit a signed
// 64-bit integer, is refused with std::invalid_argument naming the field.
class VadSegmentationConfig {
public:
    static constexpr int sampleRate = 16000;

    struct Values {
        // Seconds; finite, >= 0. The shortest region kept.
        double minSpeechDuration = 0.15;
        // Seconds; finite, >= 0. The silence that ends a region.
        double minSilenceDuration = 0.75;
        // Seconds; > 0, infinity for no limit. The longest region before a
        // forced split.
        double maxSpeechDuration = 14.0;
        // Seconds; finite, >= 0. Added around regions.
        double speechPadding = 0.1;
        // 0 ... 1. A silence is a split point only if it went this low.
        float silenceThresholdForSplit = 0.3f;
        // 0 ... 1 when present. The silence threshold.
        std::optional<float> negativeThreshold;
        // >= 0. The distance between the speech and silence thresholds.
        float negativeThresholdOffset = 0.15f;
        // Seconds; finite, >= 0. A silence longer than this may become a
        // split candidate.
        double minSilenceAtMaxSpeech = 0.098;
        // Without a quiet enough candidate: the longest silence (true) or the
        // most recent one (false).
        bool useMaxPossibleSilenceAtMaxSpeech = true;

        friend bool operator==(const Values&, const Values&) = default;
    };

    VadSegmentationConfig() = default;
    explicit VadSegmentationConfig(const Values& values);

    static VadSegmentationConfig defaultConfig() { return {}; }

    const Values& values() const { return values_; }
    double minSpeechDuration() const { return values_.minSpeechDuration; }
    double minSilenceDuration() const { return values_.minSilenceDuration; }
    double maxSpeechDuration() const { return values_.maxSpeechDuration; }
    double speechPadding() const { return values_.speechPadding; }
    float silenceThresholdForSplit() const { return values_.silenceThresholdForSplit; }
    const std::optional<float>& negativeThreshold() const { return values_.negativeThreshold; }
    float negativeThresholdOffset() const { return values_.negativeThresholdOffset; }
    double minSilenceAtMaxSpeech() const { return values_.minSilenceAtMaxSpeech; }
    bool useMaxPossibleSilenceAtMaxSpeech() const {
        return values_.useMaxPossibleSilenceAtMaxSpeech;
    }

    // negativeThreshold when present, else max(base - offset, 0.01).
    float effectiveNegativeThreshold(float baseThreshold) const;
    // The threshold at or above which a chunk is speech: the base, or with a
    // negative threshold n, min(n + offset, 1).
    float speechThreshold(float baseThreshold) const;
    // The threshold below which a chunk is silence.
    float silenceThreshold(float baseThreshold) const;

    // Durations in samples at 16 kHz, truncated toward zero.
    std::int64_t minSpeechSamples() const;
    std::int64_t minSilenceSamples() const;
    std::int64_t paddingSamples() const;
    std::int64_t splitCandidateMinimumSamples() const;
    // max(0, maxSpeechDuration in samples - 4096 - 2 * padding); nothing
    // when the duration is unlimited.
    std::optional<std::int64_t> maxSpeechSamples() const;

    friend bool operator==(const VadSegmentationConfig&, const VadSegmentationConfig&) = default;

private:
    Values values_;
};

} // namespace kestrune
