#pragma once

#include <array>

namespace kestrune {

// The precision of PocketTTS's flow-model step.
enum class PocketTtsPrecision {
    fp16,
    int8,
};

inline constexpr std::array allPocketTtsPrecisions{
    PocketTtsPrecision::fp16,
    PocketTtsPrecision::int8,
};

} // namespace kestrune
