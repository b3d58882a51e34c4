#pragma once

#include "MLComputeUnits.h"

namespace kestrune::ml {

// How a model is asked to run. Recorded with the model; every model runs on
// the CPU whatever it says.
struct MLModelConfiguration {
    MLComputeUnits computeUnits = MLComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;

    friend bool operator==(const MLModelConfiguration&, const MLModelConfiguration&) = default;
};

} // namespace kestrune::ml
