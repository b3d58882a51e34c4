#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/TTS/Shared/TtsComputeUnitPreset.h"

namespace kestrune {

// The processors each Kokoro stage asks for, in chain order. Recorded in the
// stages' model configurations only: every stage runs on the CPU.
struct KokoroAneComputeUnits {
    ml::MLComputeUnits albert = ml::MLComputeUnits::cpuAndNeuralEngine;
    ml::MLComputeUnits postAlbert = ml::MLComputeUnits::cpuAndNeuralEngine;
    ml::MLComputeUnits alignment = ml::MLComputeUnits::cpuAndNeuralEngine;
    ml::MLComputeUnits prosody = ml::MLComputeUnits::cpuAndNeuralEngine;
    ml::MLComputeUnits noise = ml::MLComputeUnits::cpuAndGPU;
    ml::MLComputeUnits vocoder = ml::MLComputeUnits::cpuAndNeuralEngine;
    ml::MLComputeUnits tail = ml::MLComputeUnits::cpuAndGPU;

    // The preset's placement: one choice for the noise and tail stages and
    // one for all the others.
    static KokoroAneComputeUnits forPreset(TtsComputeUnitPreset preset);

    static KokoroAneComputeUnits defaultUnits() {
        return forPreset(TtsComputeUnitPreset::default_);
    }
    static KokoroAneComputeUnits allAne() { return forPreset(TtsComputeUnitPreset::allAne); }
    static KokoroAneComputeUnits cpuAndGpu() { return forPreset(TtsComputeUnitPreset::cpuAndGpu); }
    static KokoroAneComputeUnits cpuOnly() { return forPreset(TtsComputeUnitPreset::cpuOnly); }
    static KokoroAneComputeUnits aneTailGpu() {
        return forPreset(TtsComputeUnitPreset::aneTailGpu);
    }

    friend bool operator==(const KokoroAneComputeUnits&, const KokoroAneComputeUnits&) = default;
};

} // namespace kestrune
