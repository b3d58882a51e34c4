/*
 * Maps each encoder precision to its raw text and its model file name, and raw text back to a
 * precision.
 */
#include "ParakeetEncoderPrecision.h"

#include "Kestrune/Shared/RawValueSupport.h"
#include "ModelNamesASR.h"

namespace kestrune {

std::string_view toRawValue(ParakeetEncoderPrecision precision) {
    switch (precision) {
    case ParakeetEncoderPrecision::int8:
        return "int8";
    case ParakeetEncoderPrecision::int4:
        return "int4";
    }
    // Both enumerators return above; leaving out a default lets the compiler warn when a new one
    // is not handled.
    return "";
}

std::optional<ParakeetEncoderPrecision>
parakeetEncoderPrecisionFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allParakeetEncoderPrecisions, rawValue);
}

std::string_view encoderFileName(ParakeetEncoderPrecision precision) {
    switch (precision) {
    case ParakeetEncoderPrecision::int8:
        return ModelNames::ASR::encoderFile;
    case ParakeetEncoderPrecision::int4:
        return ModelNames::ASR::encoderInt4File;
    }
    return "";
}

} // namespace kestrune
