#include "KokoroAneComputeUnits.h"

namespace kestrune {

KokoroAneComputeUnits KokoroAneComputeUnits::forPreset(TtsComputeUnitPreset preset) {
    // The presets that mix units keep the noise and tail stages on the GPU
    // and everything else on the neural engine.
    const TtsComputeUnits main = uniformUnits(preset).value_or(TtsComputeUnits::cpuAndNeuralEngine);
    const TtsComputeUnits noiseAndTail = uniformUnits(preset).value_or(TtsComputeUnits::cpuAndGPU);
    return KokoroAneComputeUnits{main, main, main, main, noiseAndTail, main, noiseAndTail};
}

} // namespace kestrune
