/*
 * Builds a model set's geometry from its metadata file and derives the chunk length in samples
 * from it. fromFile lets the JSON helpers settle missing or unusable values, so only an unreadable
 * file, malformed JSON or a wrong top level makes it throw.
 */
#include "NemotronStreamingConfig.h"

#include "NemotronMetadataJson.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {
namespace {

using NemotronMetadataJson::integerOr;
using NemotronMetadataJson::shapeOr;

constexpr std::int64_t samplesPerMelFrame = 160;

} // namespace

NemotronStreamingConfig NemotronStreamingConfig::fromFile(const std::filesystem::path& url) {
    const nlohmann::json document =
        NemotronMetadataJson::readObject(url, "Invalid metadata.json format");
    // Starts with the 2240 ms member defaults, but every field is assigned below, so none of them
    // survives.
    NemotronStreamingConfig config;
    config.sampleRate = integerOr(document, "sample_rate", 16000);
    config.melFeatures = integerOr(document, "mel_features", 128);
    config.chunkMelFrames = integerOr(document, "chunk_mel_frames", 112);
    config.chunkMs = integerOr(document, "chunk_ms", 1120);
    config.preEncodeCache = integerOr(document, "pre_encode_cache", 9);
    // The fallbacks fit together: 9 cached frames plus 112 chunk frames make 121.
    config.totalMelFrames = integerOr(document, "total_mel_frames", 121);
    config.vocabSize = integerOr(document, "vocab_size", 1024);
    config.blankIdx = integerOr(document, "blank_idx", 1024);
    config.encoderDim = integerOr(document, "encoder_dim", 1024);
    config.decoderHidden = integerOr(document, "decoder_hidden", 640);
    config.decoderLayers = integerOr(document, "decoder_layers", 2);
    config.cacheChannelShape = shapeOr(document, "cache_channel_shape", {1, 24, 70, 1024});
    config.cacheTimeShape = shapeOr(document, "cache_time_shape", {1, 24, 1024, 8});
    return config;
}

std::int64_t NemotronStreamingConfig::chunkSamples() const {
    std::int64_t samples = 0;
    // With 112 frames this gives 112 × 160 = 17920 samples, which is 1120 ms at 16 kHz. Neither
    // sampleRate nor chunkMs enters the result.
    if (__builtin_mul_overflow(chunkMelFrames, samplesPerMelFrame, &samples)) {
        throw std::overflow_error("Chunk length in samples does not fit 64 bits");
    }
    return samples;
}

} // namespace kestrune
