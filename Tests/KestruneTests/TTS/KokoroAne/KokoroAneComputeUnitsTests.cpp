/*
 * Pins the processor chosen for each of the seven synthesis stages by the named presets, and
 * checks that the aliases and the default-constructed value agree with the default preset.
 */
#include "Kestrune/TTS/KokoroAne/KokoroAneComputeUnits.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

constexpr ml::MLComputeUnits ane = ml::MLComputeUnits::cpuAndNeuralEngine;
constexpr ml::MLComputeUnits gpu = ml::MLComputeUnits::cpuAndGPU;
constexpr ml::MLComputeUnits cpu = ml::MLComputeUnits::cpuOnly;

TEST(KokoroAneComputeUnitsTests, PresetPlacements) {
    // The default differs from the all-ANE placement only in the fifth and seventh positions,
    // which go to the GPU.
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(),
              (KokoroAneComputeUnits{ane, ane, ane, ane, gpu, ane, gpu}));
    EXPECT_EQ(KokoroAneComputeUnits::allAne(),
              (KokoroAneComputeUnits{ane, ane, ane, ane, ane, ane, ane}));
    EXPECT_EQ(KokoroAneComputeUnits::cpuAndGpu(),
              (KokoroAneComputeUnits{gpu, gpu, gpu, gpu, gpu, gpu, gpu}));
    EXPECT_EQ(KokoroAneComputeUnits::cpuOnly(),
              (KokoroAneComputeUnits{cpu, cpu, cpu, cpu, cpu, cpu, cpu}));
    EXPECT_EQ(KokoroAneComputeUnits::forPreset(TtsComputeUnitPreset::aneTailGpu),
              KokoroAneComputeUnits::forPreset(TtsComputeUnitPreset::default_));
    EXPECT_EQ(KokoroAneComputeUnits::aneTailGpu(), KokoroAneComputeUnits::defaultUnits());
    EXPECT_EQ(KokoroAneComputeUnits{}, KokoroAneComputeUnits::defaultUnits());
    // No preset may leave the choice of processor to the framework through "all". The stages are
    // listed by hand, so a new one is covered only once it is added here.
    for (const TtsComputeUnitPreset preset : allTtsComputeUnitPresets) {
        const KokoroAneComputeUnits units = KokoroAneComputeUnits::forPreset(preset);
        for (const ml::MLComputeUnits stage :
             {units.albert, units.postAlbert, units.alignment, units.prosody, units.noise,
              units.vocoder, units.tail}) {
            EXPECT_NE(stage, ml::MLComputeUnits::all) << toRawValue(preset);
        }
    }

    KokoroAneComputeUnits changed = KokoroAneComputeUnits::allAne();
    // A difference in one stage alone must make two placements unequal.
    changed.tail = cpu;
    EXPECT_NE(changed, KokoroAneComputeUnits::allAne());
}

} // namespace
} // namespace kestrune
