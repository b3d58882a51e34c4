/*
 * Translates weight quantizations to their text names and back; the names also form the ending of
 * the vector estimator's download variants.
 */
#include "Supertonic3Quantization.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(Supertonic3Quantization quantization) {
    switch (quantization) {
    case Supertonic3Quantization::int8:
        return "int8";
    case Supertonic3Quantization::int6:
        return "int6";
    case Supertonic3Quantization::int4:
        return "int4";
    }
    // Reached only by a value cast from outside the enumerators.
    return "";
}

std::optional<Supertonic3Quantization>
supertonic3QuantizationFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allSupertonic3Quantizations, rawValue);
}

} // namespace kestrune
