#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestrune {

// The geometry of one English Nemotron cache-aware streaming model set, as
// its model folder describes it in "metadata.json".
struct NemotronStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 224;
    std::int64_t chunkMs = 2240;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 233;
    std::int64_t vocabSize = 1024;
    std::int64_t blankIdx = 1024;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};

    // The built-in 2240 ms geometry.
    NemotronStreamingConfig() = default;

    // Reads a "metadata.json". Every key is read on its own: a missing key,
    // or one whose value is not exactly an integer (for the shapes: not an
    // array of such values), takes the 1120 ms geometry's value. A read
    // failure is passed on as the file-system error, malformed JSON as the
    // parser's error, and a top level that is not an object throws
    // ASRError(processingFailed).
    static NemotronStreamingConfig fromFile(const std::filesystem::path& url);

    // 16 kHz samples in one chunk (one mel frame is 160 samples). Throws
    // std::overflow_error when the product does not fit 64 bits.
    std::int64_t chunkSamples() const;

    bool operator==(const NemotronStreamingConfig&) const = default;
};

} // namespace kestrune
