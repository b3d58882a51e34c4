#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// Which build of the PocketTTS models runs: the separate GPU models
// ("gpu"), the CPU-targeted conditioning and flow-model step ("ane"), or the
// one stateful model that keeps its caches inside ("ane-state").
enum class PocketTtsModelPlacement {
    gpu,
    ane,
    aneState,
};

// The cases, for reading raw values back.
inline constexpr std::array allPocketTtsModelPlacements{
    PocketTtsModelPlacement::gpu,
    PocketTtsModelPlacement::ane,
    PocketTtsModelPlacement::aneState,
};

// "gpu", "ane", "ane-state".
std::string_view toRawValue(PocketTtsModelPlacement placement);
// Exact, case-sensitive match of the raw values.
std::optional<PocketTtsModelPlacement>
pocketTtsModelPlacementFromRawValue(std::string_view rawValue);

} // namespace kestrune
