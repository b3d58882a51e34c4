#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// Which encoder and decoder files of the Paraformer set are used; the
// preprocessor, the CIF predictor and the vocabulary exist once.
enum class ParaformerPrecision {
    fp16,
    int8,
};

inline constexpr std::array allParaformerPrecisions{
    ParaformerPrecision::fp16,
    ParaformerPrecision::int8,
};

// "fp16" or "int8".
std::string_view toRawValue(ParaformerPrecision precision);
// Exactly "fp16" or "int8"; nothing for any other text.
std::optional<ParaformerPrecision> paraformerPrecisionFromRawValue(std::string_view rawValue);

// The model names of the set for one precision, without extension.
struct ParaformerModelFiles {
    std::string_view preprocessor;
    std::string_view encoder;
    std::string_view cifAlphas;
    std::string_view decoder;

    static ParaformerModelFiles forPrecision(ParaformerPrecision precision);
};

} // namespace kestrune
