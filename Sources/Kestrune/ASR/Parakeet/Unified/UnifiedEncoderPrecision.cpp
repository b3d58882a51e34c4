/*
 * Converts the encoder precision to and from its text form; parsing compares against toRawValue
 * for each listed precision, so both directions share one spelling.
 */
#include "UnifiedEncoderPrecision.h"

namespace kestrune {

std::string_view toRawValue(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::fp16 ? "fp16" : "int8";
}

std::optional<UnifiedEncoderPrecision>
unifiedEncoderPrecisionFromRawValue(std::string_view rawValue) {
    for (const UnifiedEncoderPrecision precision : allUnifiedEncoderPrecisions) {
        if (toRawValue(precision) == rawValue) {
            return precision;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
