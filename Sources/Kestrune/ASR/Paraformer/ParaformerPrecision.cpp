/*
 * Turns a precision into its text and back, and into the model names that ParaformerModels checks
 * for and loads.
 */
#include "ParaformerPrecision.h"

#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(ParaformerPrecision precision) {
    // Every value but int8 gives "fp16", so a further precision would need its own branch here and
    // in forPrecision.
    return precision == ParaformerPrecision::int8 ? "int8" : "fp16";
}

std::optional<ParaformerPrecision> paraformerPrecisionFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allParaformerPrecisions, rawValue);
}

ParaformerModelFiles ParaformerModelFiles::forPrecision(ParaformerPrecision precision) {
    namespace Names = ModelNames::ParaformerZh;
    const bool int8 = precision == ParaformerPrecision::int8;
    return {
        .preprocessor = Names::preprocessor,
        .encoder = int8 ? Names::encoderInt8 : Names::encoder,
        .cifAlphas = Names::cifAlphas,
        .decoder = int8 ? Names::decoderInt8 : Names::decoder,
    };
}

} // namespace kestrune
