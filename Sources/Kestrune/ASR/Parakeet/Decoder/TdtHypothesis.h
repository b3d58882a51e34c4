#pragma once

#include "TdtDecoderState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// The tokens decoded from one window of encoder frames. ySequence,
// timestamps, tokenDurations and tokenConfidences always have one entry per
// recorded token.
struct TdtHypothesis {
    // Sum of the recorded tokens' confidences.
    float score = 0;
    std::vector<int> ySequence;
    // The working decoder state at the end of decoding.
    std::optional<TdtDecoderState> decState;
    // Global encoder-frame index of each token.
    std::vector<std::int64_t> timestamps;
    // Encoder frames each token lasts.
    std::vector<int> tokenDurations;
    // 0 ... 1.
    std::vector<float> tokenConfidences;
    // The caller's last token at the start, then each non-blank token fed to
    // the prediction network; none when decoding returned before its first step.
    std::optional<int> lastToken;
};

} // namespace kestrune
