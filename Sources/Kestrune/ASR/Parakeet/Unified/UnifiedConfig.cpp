/*
 * Supplies the catalogue values and derives streaming sizes from the frame counts. Nothing is
 * cached, so each result follows the fields as they stand at the call.
 */
#include "UnifiedConfig.h"

namespace kestrune {

UnifiedConfig UnifiedConfig::catalogue() {
    return UnifiedConfig{.leftFrames = 70,
                         .chunkFrames = 13,
                         .rightFrames = 13,
                         .sampleRate = 16000,
                         .frameSamples = 1280,
                         .melFeatures = 128,
                         .decoderLayers = 2,
                         .decoderHidden = 640,
                         .blankIdx = 1024,
                         .maxSymbolsPerFrame = 10};
}

// Multiplies before dividing, so only the final result is truncated. The catalogue values give (13
// + 13) * 1280 * 1000 / 16000 = 2080 ms.
std::int64_t UnifiedConfig::latencyMs() const {
    return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate;
}

// For the catalogue values, 96 frames * 1280 = 122880 samples, or 7.68 s at 16 kHz.
std::int64_t UnifiedConfig::windowSamples() const {
    return (leftFrames + chunkFrames + rightFrames) * frameSamples;
}

std::int64_t UnifiedConfig::chunkSamples() const {
    return chunkFrames * frameSamples;
}

std::int64_t UnifiedConfig::rightSamples() const {
    return rightFrames * frameSamples;
}

std::string UnifiedConfig::contextSuffix() const {
    return std::to_string(leftFrames) + "_" + std::to_string(chunkFrames) + "_" +
           std::to_string(rightFrames);
}

} // namespace kestrune
