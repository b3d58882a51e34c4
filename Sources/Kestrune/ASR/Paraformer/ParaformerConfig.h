#pragma once

#include "Kestrune/ASR/Shared/EncoderBuckets.h"

#include <cstdint>

namespace kestrune {

// The constants of the Paraformer-large model set.
struct ParaformerConfig {
    ParaformerConfig() = delete;

    static constexpr int sampleRate = 16000;
    static constexpr float waveformScale = 32768.0F;
    static constexpr std::int64_t featureDim = 560;
    static constexpr std::int64_t encoderDim = 512;
    static constexpr auto encoderBuckets = EncoderBuckets::lengths;
    // Encoder frames the decoder takes; also the most frames of one call.
    static constexpr std::int64_t decoderEncFrames = 512;
    static constexpr std::int64_t decoderMaxTokens = 128;
    static constexpr std::int64_t blankId = 0;
    static constexpr std::int64_t sosId = 1;
    static constexpr std::int64_t eosId = 2;
    static constexpr float cifThreshold = 1.0F;
    static constexpr float cifTailThreshold = 0.45F;

    // The first bucket that holds `frames`; 1800 when none does.
    static std::int64_t pickEncoderBucket(std::int64_t frames) {
        return EncoderBuckets::pick(frames);
    }
};

} // namespace kestrune
