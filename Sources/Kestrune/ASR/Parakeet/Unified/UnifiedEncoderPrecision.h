#pragma once

#include <array>

namespace kestrune {

// Which encoder file of the Parakeet Unified repository is used: 8-bit
// weights or 16-bit floats.
enum class UnifiedEncoderPrecision {
    int8,
    fp16,
};

inline constexpr std::array allUnifiedEncoderPrecisions{
    UnifiedEncoderPrecision::int8,
    UnifiedEncoderPrecision::fp16,
};

} // namespace kestrune
