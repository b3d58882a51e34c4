#pragma once

#include <string>

namespace kestrune::ml {

// The processors a model may run on. Recorded as asked; every model runs on
// the CPU. The raw values are the numbers printed in log lines; a value
// outside the named ones can be held too.
enum class MLComputeUnits : int {
    cpuOnly = 0,
    cpuAndGPU = 1,
    all = 2,
    cpuAndNeuralEngine = 3,
};

int toRawValue(MLComputeUnits units);

// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", or "unknown(" the raw
// value ")" for any other value.
std::string name(MLComputeUnits units);

} // namespace kestrune::ml
