#pragma once

#include <array>

namespace kestrune {

// Which build of the PocketTTS models runs: the GPU models, the CPU-targeted
// models, or the one stateful model.
enum class PocketTtsModelPlacement {
    gpu,
    ane,
    aneState,
};

inline constexpr std::array allPocketTtsModelPlacements{
    PocketTtsModelPlacement::gpu,
    PocketTtsModelPlacement::ane,
    PocketTtsModelPlacement::aneState,
};

} // namespace kestrune
