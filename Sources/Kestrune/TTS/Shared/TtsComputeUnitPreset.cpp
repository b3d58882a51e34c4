/*
 * Converts compute-unit presets to and from text and maps them to model-runtime units. Each preset
 * has a raw value, matched exactly, and a command-line spelling with optional aliases, matched
 * after lower-casing. The functions share no state; the parsers walk allTtsComputeUnitPresets, so
 * a preset absent from that array cannot be parsed.
 */
#include "TtsComputeUnitPreset.h"

#include "Kestrune/Shared/RawValueSupport.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <span>
#include <string>

namespace kestrune {

namespace {

// Spellings accepted on the command line besides cliValue.
std::span<const std::string_view> furtherCliSpellings(TtsComputeUnitPreset preset) {
    static constexpr std::string_view allAne[] = {"ane", "neural-engine"};
    static constexpr std::string_view cpuAndGpu[] = {"cpuandgpu", "gpu"};
    static constexpr std::string_view cpuOnly[] = {"cpu", "cpuonly"};
    static constexpr std::string_view aneTailGpu[] = {"anetailgpu", "m5"};
    switch (preset) {
    case TtsComputeUnitPreset::default_:
        return {};
    case TtsComputeUnitPreset::allAne:
        return allAne;
    case TtsComputeUnitPreset::cpuAndGpu:
        return cpuAndGpu;
    case TtsComputeUnitPreset::cpuOnly:
        return cpuOnly;
    case TtsComputeUnitPreset::aneTailGpu:
        return aneTailGpu;
    }
    return {};
}

} // namespace

std::string_view toRawValue(TtsComputeUnitPreset preset) {
    switch (preset) {
    case TtsComputeUnitPreset::default_:
        return "default";
    case TtsComputeUnitPreset::allAne:
        return "allAne";
    case TtsComputeUnitPreset::cpuAndGpu:
        return "cpuAndGpu";
    case TtsComputeUnitPreset::cpuOnly:
        return "cpuOnly";
    case TtsComputeUnitPreset::aneTailGpu:
        return "aneTailGpu";
    }
    // Reached only for a value that is no enumerator, such as one cast from an integer.
    return "";
}

std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allTtsComputeUnitPresets, rawValue);
}

std::string_view cliValue(TtsComputeUnitPreset preset) {
    switch (preset) {
    case TtsComputeUnitPreset::default_:
        return "default";
    case TtsComputeUnitPreset::allAne:
        return "all-ane";
    case TtsComputeUnitPreset::cpuAndGpu:
        return "cpu-and-gpu";
    case TtsComputeUnitPreset::cpuOnly:
        return "cpu-only";
    case TtsComputeUnitPreset::aneTailGpu:
        return "ane-tail-gpu";
    }
    return "";
}

std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromCliValue(std::string_view argument) {
    // "GPU" becomes "gpu", which equals no cliValue but is a further spelling of cpuAndGpu, so
    // that preset is returned.
    const std::string lowered = UnicodeText::lowercased(argument);
    for (const TtsComputeUnitPreset preset : allTtsComputeUnitPresets) {
        if (lowered == cliValue(preset)) {
            return preset;
        }
        for (const std::string_view spelling : furtherCliSpellings(preset)) {
            if (lowered == spelling) {
                return preset;
            }
        }
    }
    return std::nullopt;
}

std::optional<ml::MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset) {
    switch (preset) {
    case TtsComputeUnitPreset::allAne:
        return ml::MLComputeUnits::cpuAndNeuralEngine;
    case TtsComputeUnitPreset::cpuAndGpu:
        return ml::MLComputeUnits::cpuAndGPU;
    case TtsComputeUnitPreset::cpuOnly:
        return ml::MLComputeUnits::cpuOnly;
    // These two have no single placement, so nullopt tells the caller to choose units per stage.
    case TtsComputeUnitPreset::default_:
    case TtsComputeUnitPreset::aneTailGpu:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestrune
