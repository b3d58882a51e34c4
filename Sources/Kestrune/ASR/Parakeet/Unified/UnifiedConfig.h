#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// The frame geometry of the Parakeet Unified encoder and the dimensions of
// its prediction network. Every field is expected to be positive
// (maxSymbolsPerFrame may be 0) and blankIdx to fit a 32-bit token.
struct UnifiedConfig {
    // Encoder frames of past context, new frames and look-ahead frames of a
    // streaming window.
    std::int64_t leftFrames = 0;
    std::int64_t chunkFrames = 0;
    std::int64_t rightFrames = 0;
    std::int64_t sampleRate = 0;
    // Audio samples per encoder frame.
    std::int64_t frameSamples = 0;
    // Mel bands of the preprocessor output; carried, not read.
    std::int64_t melFeatures = 0;
    std::int64_t decoderLayers = 0;
    std::int64_t decoderHidden = 0;
    std::int64_t blankIdx = 0;
    // Most non-blank tokens emitted at one encoder frame.
    std::int64_t maxSymbolsPerFrame = 0;

    friend bool operator==(const UnifiedConfig&, const UnifiedConfig&) = default;

    // The configuration the package's catalogue uses: 70/13/13 frames of
    // 1280 samples at 16 kHz, a 2 x 640 LSTM, blank 1024, 10 symbols a frame.
    static UnifiedConfig catalogue();

    // Delay of the text behind the audio: chunk and look-ahead frames.
    std::int64_t latencyMs() const;
    // Samples of one full streaming window (left + chunk + right frames).
    std::int64_t windowSamples() const;
    std::int64_t chunkSamples() const;
    std::int64_t rightSamples() const;
    // "<left>_<chunk>_<right>", as the streaming encoder files are named.
    std::string contextSuffix() const;
};

} // namespace kestrune
