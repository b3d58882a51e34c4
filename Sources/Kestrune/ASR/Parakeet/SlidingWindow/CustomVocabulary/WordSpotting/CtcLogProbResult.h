#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// CTC log-probabilities of a stretch of audio: one row per encoder frame,
// one entry per vocabulary id, with the duration of a frame.
struct CtcLogProbResult {
    std::vector<std::vector<float>> logProbs;
    // Seconds.
    double frameDuration = 0.0;
    std::int64_t totalFrames = 0;
    // How many input samples the rows stand for.
    std::int64_t audioSamplesUsed = 0;

    friend bool operator==(const CtcLogProbResult&, const CtcLogProbResult&) = default;
};

} // namespace kestrune
