#pragma once

#include <array>
#include <string_view>

namespace kestrune {

// The precision of PocketTTS's flow-model step on the GPU placement: fp16
// runs "flowlm_step.mlmodelc", int8 "flowlm_stepv2.mlmodelc".
enum class PocketTtsPrecision {
    fp16,
    int8,
};

inline constexpr std::array allPocketTtsPrecisions{
    PocketTtsPrecision::fp16,
    PocketTtsPrecision::int8,
};

// The case name as log lines show it: "fp16", "int8".
std::string_view name(PocketTtsPrecision precision);

} // namespace kestrune
