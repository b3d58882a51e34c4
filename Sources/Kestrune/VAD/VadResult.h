#pragma once

#include "VadState.h"

namespace kestrune {

// The detector's answer for one chunk of 4096 samples.
struct VadResult {
    float probability = 0.0f;
    // probability >= the configuration's defaultThreshold.
    bool isVoiceActive = false;
    // Seconds spent on the chunk.
    double processingTime = 0.0;
    // The state to hand in with the stream's next chunk.
    VadState outputState;

    friend bool operator==(const VadResult&, const VadResult&) = default;
};

} // namespace kestrune
