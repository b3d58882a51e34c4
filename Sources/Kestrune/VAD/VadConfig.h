#pragma once

#include "Kestrune/ML/MLComputeUnits.h"

namespace kestrune {

// How the voice-activity detector is set up. The compute units are handed
// to the model loading; the debug flag is carried for callers only.
struct VadConfig {
    // A chunk whose speech probability is at or above this counts as voice.
    float defaultThreshold = 0.85f;
    bool debugMode = false;
    ml::MLComputeUnits computeUnits = ml::MLComputeUnits::cpuAndNeuralEngine;

    static VadConfig defaultConfig() { return {}; }

    friend bool operator==(const VadConfig&, const VadConfig&) = default;
};

} // namespace kestrune
