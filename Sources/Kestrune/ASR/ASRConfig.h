#pragma once

#include "Kestrune/ASR/Parakeet/Decoder/TdtConfig.h"

#include <cstdint>

namespace kestrune {

// Configuration of the Parakeet batch recognizer.
struct ASRConfig {
    std::int64_t sampleRate = 16000;
    TdtConfig tdtConfig = TdtConfig::defaults();
    std::int64_t encoderHiddenSize = 1024;
    // Decoding workers for long audio; at least 1.
    std::int64_t parallelChunkConcurrency = 4;
    bool streamingEnabled = true;
    // Samples at sampleRate above which a file takes the disk-backed path.
    std::int64_t streamingThreshold = 480000;
    bool melChunkContext = true;
    bool dualDecodeArbitration = false;

    // The default values above.
    ASRConfig() = default;
    // Stores every value as given, except a parallelChunkConcurrency below 1,
    // which becomes 1.
    ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
              std::int64_t parallelChunkConcurrency, bool streamingEnabled,
              std::int64_t streamingThreshold, bool melChunkContext, bool dualDecodeArbitration);

    // The shared default configuration.
    static const ASRConfig& defaults();

    friend bool operator==(const ASRConfig&, const ASRConfig&) = default;
};

} // namespace kestrune
