/*
 * Maps each encoder precision to its text form, model name and compute units, and parses the text
 * form back by searching the list of all precisions.
 */
#include "SenseVoiceEncoderPrecision.h"

#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(SenseVoiceEncoderPrecision precision) {
    switch (precision) {
    case SenseVoiceEncoderPrecision::int8:
        return "int8";
    case SenseVoiceEncoderPrecision::fp32:
        return "fp32";
    // Leaves the switch for the return below it, which also gives every path of the function a
    // value.
    case SenseVoiceEncoderPrecision::fp16:
        break;
    }
    return "fp16";
}

std::optional<SenseVoiceEncoderPrecision>
senseVoiceEncoderPrecisionFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allSenseVoiceEncoderPrecisions, rawValue);
}

// These names come from the shared model-name constants, apart from the raw values above, so
// changing one set does not change the other.
std::string_view encoderModelName(SenseVoiceEncoderPrecision precision) {
    switch (precision) {
    case SenseVoiceEncoderPrecision::int8:
        return ModelNames::SenseVoice::encoderInt8;
    case SenseVoiceEncoderPrecision::fp32:
        return ModelNames::SenseVoice::encoderFp32;
    case SenseVoiceEncoderPrecision::fp16:
        break;
    }
    return ModelNames::SenseVoice::encoder;
}

// Only fp32 may use every compute unit; fp16 and int8 share the narrower choice.
ml::MLComputeUnits encoderComputeUnits(SenseVoiceEncoderPrecision precision) {
    return precision == SenseVoiceEncoderPrecision::fp32 ? ml::MLComputeUnits::all
                                                         : ml::MLComputeUnits::cpuAndNeuralEngine;
}

} // namespace kestrune
