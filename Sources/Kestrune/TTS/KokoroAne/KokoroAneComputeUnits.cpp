#include "KokoroAneComputeUnits.h"

namespace kestrune {

KokoroAneComputeUnits KokoroAneComputeUnits::forPreset(TtsComputeUnitPreset preset) {
    // The presets that mix units keep the noise and tail stages on the GPU
    // and everything else on the neural engine.
    const ml::MLComputeUnits main =
        uniformUnits(preset).value_or(ml::MLComputeUnits::cpuAndNeuralEngine);
    const ml::MLComputeUnits noiseAndTail =
        uniformUnits(preset).value_or(ml::MLComputeUnits::cpuAndGPU);
    return KokoroAneComputeUnits{main, main, main, main, noiseAndTail, main, noiseAndTail};
}

} // namespace kestrune
