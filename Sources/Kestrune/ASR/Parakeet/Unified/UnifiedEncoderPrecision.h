#pragma once

#include <array>
#include <optional>
#include <string_view>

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

// "int8" or "fp16".
std::string_view toRawValue(UnifiedEncoderPrecision precision);
// Exactly "int8" or "fp16" (case-sensitive); nothing for any other text.
std::optional<UnifiedEncoderPrecision>
unifiedEncoderPrecisionFromRawValue(std::string_view rawValue);

} // namespace kestrune
