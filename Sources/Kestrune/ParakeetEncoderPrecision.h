#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// Which encoder of the Parakeet TDT v3 repository is required and loaded.
enum class ParakeetEncoderPrecision {
    int8,
    int4,
};

inline constexpr std::array allParakeetEncoderPrecisions{
    ParakeetEncoderPrecision::int8,
    ParakeetEncoderPrecision::int4,
};

// "int8" or "int4".
std::string_view toRawValue(ParakeetEncoderPrecision precision);
// Exact, case-sensitive match of the raw values.
std::optional<ParakeetEncoderPrecision>
parakeetEncoderPrecisionFromRawValue(std::string_view rawValue);

// "Encoder.mlmodelc" or "EncoderInt4.mlmodelc".
std::string_view encoderFileName(ParakeetEncoderPrecision precision);

} // namespace kestrune
