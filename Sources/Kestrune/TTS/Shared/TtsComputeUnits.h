#pragma once

namespace kestrune {

// The processors a model configuration asks for, with the model runtime's
// numbering (used in log lines). They are recorded only: every model runs
// on the CPU.
enum class TtsComputeUnits {
    cpuOnly = 0,
    cpuAndGPU = 1,
    all = 2,
    cpuAndNeuralEngine = 3,
};

} // namespace kestrune
