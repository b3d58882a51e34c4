#pragma once

#include "Kestrune/ML/MLComputeUnits.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// Named placements of the synthesis stages on the processors.
enum class TtsComputeUnitPreset {
    default_,
    allAne,
    cpuAndGpu,
    cpuOnly,
    aneTailGpu,
};

inline constexpr std::array allTtsComputeUnitPresets{
    TtsComputeUnitPreset::default_,   TtsComputeUnitPreset::allAne,
    TtsComputeUnitPreset::cpuAndGpu,  TtsComputeUnitPreset::cpuOnly,
    TtsComputeUnitPreset::aneTailGpu,
};

// "default", "allAne", "cpuAndGpu", "cpuOnly", "aneTailGpu".
std::string_view toRawValue(TtsComputeUnitPreset preset);
// Exact, case-sensitive match of the raw values.
std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromRawValue(std::string_view rawValue);

// The command-line spelling: "default", "all-ane", "cpu-and-gpu", "cpu-only",
// "ane-tail-gpu".
std::string_view cliValue(TtsComputeUnitPreset preset);
// A command-line argument, lower-cased whole (never trimmed), matched against
// each preset's command-line spelling and its further accepted spellings.
std::optional<TtsComputeUnitPreset> ttsComputeUnitPresetFromCliValue(std::string_view argument);

// The one placement every stage gets, for the presets that use a single one.
std::optional<ml::MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset);

} // namespace kestrune
