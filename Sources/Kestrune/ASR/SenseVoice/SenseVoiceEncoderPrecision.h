#pragma once

#include "Kestrune/ML/MLComputeUnits.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// Which SenseVoice encoder is loaded.
enum class SenseVoiceEncoderPrecision {
    fp16,
    int8,
    fp32,
};

inline constexpr std::array allSenseVoiceEncoderPrecisions{
    SenseVoiceEncoderPrecision::fp16,
    SenseVoiceEncoderPrecision::int8,
    SenseVoiceEncoderPrecision::fp32,
};

// "fp16", "int8" or "fp32".
std::string_view toRawValue(SenseVoiceEncoderPrecision precision);
// Exactly one of the three raw values; nothing for any other text.
std::optional<SenseVoiceEncoderPrecision>
senseVoiceEncoderPrecisionFromRawValue(std::string_view rawValue);

// "SenseVoiceSmall", "SenseVoiceSmall_int8" or "SenseVoiceSmall_fp32".
std::string_view encoderModelName(SenseVoiceEncoderPrecision precision);
// All units for the 32-bit encoder, the CPU and Neural Engine otherwise.
ml::MLComputeUnits encoderComputeUnits(SenseVoiceEncoderPrecision precision);

} // namespace kestrune
