#pragma once

#include "Kestrune/ASR/Shared/EncoderBuckets.h"

#include <cstdint>

namespace kestrune {

// The constants of the SenseVoice-small model.
struct SenseVoiceConfig {
    SenseVoiceConfig() = delete;

    static constexpr int sampleRate = 16000;
    static constexpr float waveformScale = 32768.0F;
    static constexpr std::int64_t featureDim = 560;
    static constexpr std::int64_t maxFrames = 1800;
    static constexpr auto buckets = EncoderBuckets::lengths;
    // Frames the encoder output holds besides the audio frames.
    static constexpr std::int64_t numQueryTokens = 4;
    static constexpr std::int64_t blankId = 0;
    static constexpr std::int32_t defaultLanguage = 0;
    static constexpr std::int32_t defaultTextNorm = 15;

    // The first bucket that holds `frames`; 1800 when none does.
    static std::int64_t pickBucket(std::int64_t frames) { return EncoderBuckets::pick(frames); }
};

} // namespace kestrune
