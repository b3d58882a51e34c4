#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The weight quantization of a vector-estimator model.
enum class Supertonic3Quantization {
    int8,
    int6,
    int4,
};

inline constexpr std::array allSupertonic3Quantizations{
    Supertonic3Quantization::int8,
    Supertonic3Quantization::int6,
    Supertonic3Quantization::int4,
};

// "int8", "int6", "int4".
std::string_view toRawValue(Supertonic3Quantization quantization);
// Exact, case-sensitive match of the raw values.
std::optional<Supertonic3Quantization>
supertonic3QuantizationFromRawValue(std::string_view rawValue);

} // namespace kestrune
