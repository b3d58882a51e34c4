#pragma once

#include "MLComputeUnits.h"

#include <optional>
#include <string>

namespace kestrune::ml {

// How a model is asked to run. Recorded with the model; every model runs on
// the CPU whatever it says.
struct MLModelConfiguration {
    MLComputeUnits computeUnits = MLComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // For a model with several functions: the one to run, whose inputs and
    // outputs the loaded model then has. Absent runs the model's forward.
    std::optional<std::string> functionName = std::nullopt;

    friend bool operator==(const MLModelConfiguration&, const MLModelConfiguration&) = default;
};

} // namespace kestrune::ml
