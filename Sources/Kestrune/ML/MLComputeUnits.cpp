/*
 * Turns a compute-unit choice into its number or its text for log lines.
 */
#include "MLComputeUnits.h"

namespace kestrune::ml {

int toRawValue(MLComputeUnits units) {
    return static_cast<int>(units);
}

std::string name(MLComputeUnits units) {
    switch (units) {
    case MLComputeUnits::cpuOnly:
        return "cpuOnly";
    case MLComputeUnits::cpuAndGPU:
        return "cpuAndGPU";
    case MLComputeUnits::all:
        return "all";
    case MLComputeUnits::cpuAndNeuralEngine:
        return "cpuAndNeuralEngine";
    }
    // Reached when the value matches no enumerator: one cast from 7 gives "unknown(7)".
    return "unknown(" + std::to_string(toRawValue(units)) + ")";
}

} // namespace kestrune::ml
