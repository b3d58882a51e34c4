#pragma once

#include "AudioValidationResult.h"

#include <span>
#include <vector>

namespace kestrune {

// Checks a recording and a speaker embedding before they are used. Reports,
// never fails.
struct AudioValidation {
    static constexpr const char* tooShort = "Audio too short (minimum 1 second)";
    static constexpr const char* noAudio = "No audio data";
    static constexpr const char* tooQuiet = "Audio too quiet or silent";

    // 16 kHz samples: the duration, and issues in this order: shorter than
    // one second, no samples, an RMS level below 0.01. Valid when no issue
    // was found.
    AudioValidationResult validateAudio(std::span<const float> samples) const;

    // False for an empty embedding or one holding a non-finite value;
    // otherwise whether its Euclidean norm is above 0.1.
    bool validateEmbedding(std::span<const float> embedding) const;

    // The square root of the mean square; 0 for no samples.
    static float calculateRMSEnergy(std::span<const float> samples);
};

} // namespace kestrune
