#pragma once

#include "Kestrune/TTS/KokoroAne/KokoroAneStageTimings.h"

#include <vector>

namespace kestrune {

// One Kokoro synthesis.
struct KokoroAneSynthesisResult {
    // Mono waveform as the last stage produced it (neither normalised nor
    // clipped).
    std::vector<float> samples;
    int sampleRate = 24000;
    // Token ids fed to the first stage, start and end token included.
    int encoderTokens = 0;
    // Sum of the predicted per-token durations.
    int acousticFrames = 0;
    KokoroAneStageTimings timings;

    double durationSeconds() const {
        return static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    }

    friend bool operator==(const KokoroAneSynthesisResult&,
                           const KokoroAneSynthesisResult&) = default;
};

} // namespace kestrune
