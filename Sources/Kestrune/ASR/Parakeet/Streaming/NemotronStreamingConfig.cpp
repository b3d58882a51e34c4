#include "NemotronStreamingConfig.h"

#include "Kestrune/ASR/ASRError.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kestrune {
namespace {

constexpr std::int64_t samplesPerMelFrame = 160;

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        const int code = errno != 0 ? errno : EIO;
        throw std::filesystem::filesystem_error("Cannot read the model metadata", path,
                                                std::error_code(code, std::generic_category()));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        throw std::filesystem::filesystem_error("Cannot read the model metadata", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return std::move(text).str();
}

// A JSON number that is exactly a signed 64-bit integer: 2240 and 2240.0
// are, 2240.5, "2240" and true are not.
std::optional<std::int64_t> exactInteger(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit &&
            number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::int64_t integerOr(const nlohmann::json& object, const char* key, std::int64_t fallback) {
    const auto entry = object.find(key);
    if (entry == object.end()) {
        return fallback;
    }
    return exactInteger(*entry).value_or(fallback);
}

std::vector<std::int64_t> shapeOr(const nlohmann::json& object, const char* key,
                                  std::vector<std::int64_t> fallback) {
    const auto entry = object.find(key);
    if (entry == object.end() || !entry->is_array()) {
        return fallback;
    }
    std::vector<std::int64_t> shape;
    shape.reserve(entry->size());
    for (const nlohmann::json& element : *entry) {
        const std::optional<std::int64_t> dimension = exactInteger(element);
        if (!dimension) {
            return fallback;
        }
        shape.push_back(*dimension);
    }
    return shape;
}

} // namespace

NemotronStreamingConfig NemotronStreamingConfig::fromFile(const std::filesystem::path& url) {
    const nlohmann::json document = nlohmann::json::parse(readWholeFile(url));
    if (!document.is_object()) {
        throw ASRError::processingFailed("Invalid metadata.json format");
    }
    NemotronStreamingConfig config;
    config.sampleRate = integerOr(document, "sample_rate", 16000);
    config.melFeatures = integerOr(document, "mel_features", 128);
    config.chunkMelFrames = integerOr(document, "chunk_mel_frames", 112);
    config.chunkMs = integerOr(document, "chunk_ms", 1120);
    config.preEncodeCache = integerOr(document, "pre_encode_cache", 9);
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
    if (__builtin_mul_overflow(chunkMelFrames, samplesPerMelFrame, &samples)) {
        throw std::overflow_error("Chunk length in samples does not fit 64 bits");
    }
    return samples;
}

} // namespace kestrune
