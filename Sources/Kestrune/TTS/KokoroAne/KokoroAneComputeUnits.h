#pragma once

#include "Kestrune/TTS/Shared/TtsComputeUnitPreset.h"
#include "Kestrune/TTS/Shared/TtsComputeUnits.h"

namespace kestrune {

// The processors each Kokoro stage asks for, in chain order. Recorded in the
// stages' model configurations only: every stage runs on the CPU.
struct KokoroAneComputeUnits {
    TtsComputeUnits albert = TtsComputeUnits::cpuAndNeuralEngine;
    TtsComputeUnits postAlbert = TtsComputeUnits::cpuAndNeuralEngine;
    TtsComputeUnits alignment = TtsComputeUnits::cpuAndNeuralEngine;
    TtsComputeUnits prosody = TtsComputeUnits::cpuAndNeuralEngine;
    TtsComputeUnits noise = TtsComputeUnits::cpuAndGPU;
    TtsComputeUnits vocoder = TtsComputeUnits::cpuAndNeuralEngine;
    TtsComputeUnits tail = TtsComputeUnits::cpuAndGPU;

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
