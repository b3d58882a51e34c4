/*
 * Judges raw samples and embeddings by simple numeric thresholds, keeping no state between calls.
 * The audio check gathers issues instead of stopping at the first, so empty input reports all
 * three: too short, no audio and too quiet.
 */
#include "AudioValidation.h"

#include <cmath>

namespace kestrune {

namespace {
constexpr float sampleRate = 16000.0f;
constexpr float minimumSeconds = 1.0f;
constexpr float minimumRMS = 0.01f;
constexpr float minimumEmbeddingNorm = 0.1f;
} // namespace

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples) const {
    AudioValidationResult result;
    result.durationSeconds = static_cast<float>(samples.size()) / sampleRate;
    if (result.durationSeconds < minimumSeconds) {
        result.issues.emplace_back(tooShort);
    }
    if (samples.empty()) {
        result.issues.emplace_back(noAudio);
    }
    // A NaN level compares false here and so counts as too quiet.
    const bool loudEnough = calculateRMSEnergy(samples) >= minimumRMS;
    if (!loudEnough) {
        result.issues.emplace_back(tooQuiet);
    }
    result.isValid = loudEnough && result.issues.empty();
    return result;
}

bool AudioValidation::validateEmbedding(std::span<const float> embedding) const {
    if (embedding.empty()) {
        return false;
    }
    float sumOfSquares = 0;
    for (const float value : embedding) {
        // Without this test an infinite component would give an infinite norm, which passes the
        // threshold below.
        if (!std::isfinite(value)) {
            return false;
        }
        sumOfSquares += value * value;
    }
    return std::sqrt(sumOfSquares) > minimumEmbeddingNorm;
}

float AudioValidation::calculateRMSEnergy(std::span<const float> samples) {
    if (samples.empty()) {
        return 0;
    }
    // Summing in double keeps small squares from being lost in a long recording's total.
    double sumOfSquares = 0;
    for (const float sample : samples) {
        sumOfSquares += double(sample) * double(sample);
    }
    return static_cast<float>(std::sqrt(sumOfSquares / double(samples.size())));
}

} // namespace kestrune
