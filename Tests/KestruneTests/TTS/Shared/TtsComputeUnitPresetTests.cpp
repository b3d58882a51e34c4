/*
 * Checks the conversions between TtsComputeUnitPreset and its two text forms, the hyphenated
 * command-line value and the camel-case raw value, and the mapping of a preset to one compute
 * unit. Command-line parsing is lenient about letter case and accepts aliases, while raw parsing
 * wants the exact name. Both answer nullopt for text they do not know.
 */
#include "Kestrune/TTS/Shared/TtsComputeUnitPreset.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TtsComputeUnitPresetTests, CommandLineValuesIgnoreLetterCaseButNotBlanks) {
    struct Case {
        const char* argument;
        std::optional<TtsComputeUnitPreset> preset;
    };
    // Several spellings lead to one preset: CPU, Cpu-Only and cpuonly all give cpuOnly. Hyphens
    // may be left out but not swapped for underscores, and surrounding blanks are not trimmed.
    const Case cases[] = {
        {"CPU", TtsComputeUnitPreset::cpuOnly},
        {"Cpu-Only", TtsComputeUnitPreset::cpuOnly},
        {"cpuonly", TtsComputeUnitPreset::cpuOnly},
        {"NEURAL-ENGINE", TtsComputeUnitPreset::allAne},
        {"all-ane", TtsComputeUnitPreset::allAne},
        {"Ane", TtsComputeUnitPreset::allAne},
        {"M5", TtsComputeUnitPreset::aneTailGpu},
        {"m5", TtsComputeUnitPreset::aneTailGpu},
        {"ANE-tail-GPU", TtsComputeUnitPreset::aneTailGpu},
        {"anetailgpu", TtsComputeUnitPreset::aneTailGpu},
        {"gpu", TtsComputeUnitPreset::cpuAndGpu},
        {"CpuAndGpu", TtsComputeUnitPreset::cpuAndGpu},
        {"cpu-and-gpu", TtsComputeUnitPreset::cpuAndGpu},
        {"Default", TtsComputeUnitPreset::default_},
        {" cpu", std::nullopt},
        {"cpu ", std::nullopt},
        {"", std::nullopt},
        {"cpu_only", std::nullopt},
        {"all", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ttsComputeUnitPresetFromCliValue(c.argument), c.preset)
            << '"' << c.argument << '"';
    }
}

TEST(TtsComputeUnitPresetTests, RawValuesAreTheCamelCaseNames) {
    for (const TtsComputeUnitPreset preset : allTtsComputeUnitPresets) {
        // Both text forms must survive the round trip for each preset in the list, so a preset
        // added there needs parser entries as well as names.
        EXPECT_EQ(ttsComputeUnitPresetFromRawValue(toRawValue(preset)), preset);
        EXPECT_EQ(ttsComputeUnitPresetFromCliValue(cliValue(preset)), preset);
    }
    EXPECT_EQ(ttsComputeUnitPresetFromRawValue("aneTailGpu"), TtsComputeUnitPreset::aneTailGpu);
    EXPECT_EQ(ttsComputeUnitPresetFromRawValue("all-ane"), std::nullopt);
    EXPECT_EQ(ttsComputeUnitPresetFromRawValue("AllAne"), std::nullopt);
    EXPECT_EQ(cliValue(TtsComputeUnitPreset::aneTailGpu), "ane-tail-gpu");
}

TEST(TtsComputeUnitPresetTests, UniformUnitsOnlyForSingleUnitPresets) {
    // Here nullopt means that no single unit describes the preset, so a caller has to choose units
    // for these two in another way.
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::default_), std::nullopt);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::aneTailGpu), std::nullopt);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::cpuOnly), ml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::cpuAndGpu), ml::MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::allAne), ml::MLComputeUnits::cpuAndNeuralEngine);
}

} // namespace
} // namespace kestrune
