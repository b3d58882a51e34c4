#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "UnifiedEncoderPrecision.h"

#include <cstdint>

namespace kestrune {

// The steps both Parakeet Unified recognizers take before decoding: the
// encoder's compute units and one window through preprocessor and encoder.
namespace UnifiedModelOutputs {

struct Encoded {
    // float32 [1, D, T].
    ml::MLMultiArray encoder;
    // min(T, "encoder_length").
    std::int64_t validFrames = 0;
};

// The configuration the encoder is loaded with: an 8-bit encoder asked to
// use all compute units gets a fresh configuration for the CPU and Neural
// Engine; otherwise the given one.
ml::MLModelConfiguration encoderConfiguration(const ml::MLModelConfiguration& configuration,
                                              UnifiedEncoderPrecision precision);

// Runs "audio_signal" (the padded window) with "audio_length" = sampleCount
// through the preprocessor, hands "mel" and "mel_length" to the encoder and
// returns its frames. A missing output throws ASRError(processingFailed);
// model errors pass through.
Encoded encode(const ml::MLModel& preprocessor, const ml::MLModel& encoder,
               const ml::MLMultiArray& audio, std::int64_t sampleCount);

} // namespace UnifiedModelOutputs
} // namespace kestrune
