#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>

namespace kestrune {

// One window of a Parakeet Unified recognizer through preprocessor and
// encoder, as both recognizers run it before decoding.
namespace UnifiedModelOutputs {

struct Encoded {
    // float32 [1, D, T].
    ml::MLMultiArray encoder;
    // min(T, "encoder_length").
    std::int64_t validFrames = 0;
};

// Runs "audio_signal" (the padded window) with "audio_length" = sampleCount
// through the preprocessor, hands "mel" and "mel_length" to the encoder and
// returns its frames. A missing output throws ASRError(processingFailed);
// model errors pass through.
Encoded encode(const ml::MLModel& preprocessor, const ml::MLModel& encoder,
               const ml::MLMultiArray& audio, std::int64_t sampleCount);

} // namespace UnifiedModelOutputs
} // namespace kestrune
