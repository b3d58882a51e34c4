#include "GgmlWhisperModelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dantrel::test {
namespace {

constexpr std::uint32_t fileMagic = 0x67676d6c; // "ggml"
constexpr std::int32_t fileTypeF16 = 1;         // "mostly 16-bit": matrices and convolutions
constexpr std::int32_t tensorTypeF32 = 0;
constexpr std::int32_t tensorTypeF16 = 1;

// whisper.cpp computes its spectrogram with a 400-point FFT at 16 kHz.
constexpr int sampleRate = 16000;
constexpr int fftSize = 400;
constexpr int fftBins = fftSize / 2 + 1;

// The first special token (end of text) follows the text tokens.
constexpr std::int32_t englishTextTokenCount = 50256;
constexpr std::int32_t multilingualTextTokenCount = 50257;
constexpr std::int32_t smallestMultilingualVocabulary = 51865;
constexpr std::int32_t spaceTokenId = 220;
// Timestamp tokens close the vocabulary: 0.00 s to 30.00 s in steps of 20 ms.
constexpr std::int32_t timestampTokenCount = 1501;
constexpr double timestampStep = 0.02;

// A fixed transcript steers the decoder through embedding coordinate 0,
// which the random weights leave alone: the final layer norm drops that
// coordinate of the decoder state and its bias puts steeringStrength there,
// so every token's logit gains steeringStrength times its own coordinate 0.
// Three tokens are lifted, in an order that whisper.cpp's decoding rules turn
// into one segment: the start timestamp first (the only timestamps allowed
// first are those up to 1 s), then the transcript token (timestamps come in
// pairs), then the window's last timestamp, which completes the window.
constexpr float steeringStrength = 16.0f;
constexpr std::int32_t fixedTranscriptTokenId = 1000;
constexpr float transcriptSteering = 1.0f;
constexpr float startTimestampSteering = 2.0f;
constexpr float endTimestampSteering = 3.0f;
// Without timestamps nothing above would end the segment: whisper.cpp bars
// the end of text only as the first token, so the transcript token would
// repeat until the text context is full. Coordinate 1 of the embeddings
// carries a marker instead, which the final layer norm keeps: the
// transcript token as input puts a large value there, and the end of text
// token, weighted more heavily in that coordinate, then outscores it.
// Elsewhere the coordinate stays near its normalised noise, too small to
// lift the end of text over the steered tokens.
constexpr float transcriptMarker = 2.0f;
constexpr float endOfTextMarker = 10.0f;

enum class Fill {
    zeros,
    ones,
    // Uniform in ±1/sqrt(fan-in), the usual initialisation of a linear layer.
    fanInUniform,
    // Small values, like a freshly initialised embedding table.
    embedding,
};

struct TensorSpec {
    std::string name;
    std::vector<std::int32_t> shape; // ggml order: shape[0] varies fastest
    bool isWeightMatrix = false;     // stored in 16 bits
    Fill fill = Fill::zeros;
};

void validate(const GgmlWhisperModelConfig& config) {
    const auto require = [](bool condition, const char* what) {
        if (!condition) {
            throw std::invalid_argument(std::string("GgmlWhisperModelConfig: ") + what);
        }
    };
    require(config.audioState == config.textState, "audioState must equal textState");
    require(config.audioHeads > 0 && config.audioState % config.audioHeads == 0,
            "audioState must be divisible by audioHeads");
    require(config.textHeads > 0 && config.textState % config.textHeads == 0,
            "textState must be divisible by textHeads");
    require(config.vocabularySize >= 51864 && config.vocabularySize <= 51866,
            "vocabularySize must be 51864, 51865 or 51866");
    require(config.textContext >= 10, "textContext must be at least 10");
    require(config.audioContext > 0 && config.audioLayers > 0 && config.textLayers > 0,
            "contexts and layer counts must be positive");
    require(config.melBands > 0, "melBands must be positive");
    if (config.fixedTranscript) {
        require(!config.fixedTranscript->empty() && *config.fixedTranscript != " ",
                "fixedTranscript must hold a word");
        // whisper.cpp allows a first timestamp of up to audioContext / 30 steps.
        require(config.audioContext >= 750, "a fixed transcript needs audioContext >= 750");
    }
}

std::uint16_t toHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x47800000u) { // 65536 and beyond, infinities, NaN
        return sign | (magnitude > 0x7f800000u ? 0x7e00u : 0x7c00u);
    }
    if (magnitude < 0x38800000u) { // below the smallest normal half, 2^-14
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f; // units of 2^-24
        return sign | static_cast<std::uint16_t>(std::nearbyint(scaled));
    }
    const std::uint32_t rebiased = magnitude - 0x38000000u; // exponent bias 127 -> 15
    const std::uint32_t rounded = rebiased + 0x0fffu + ((rebiased >> 13) & 1u);
    return sign | static_cast<std::uint16_t>(rounded >> 13);
}

// Slaney's mel scale: linear below 1 kHz, logarithmic above.
constexpr double melLinearEndHz = 1000.0;
constexpr double melLinearStepHz = 200.0 / 3.0;
constexpr double melLinearEnd = melLinearEndHz / melLinearStepHz;
const double melLogStep = std::log(6.4) / 27.0;

double hzToMel(double hz) {
    return hz < melLinearEndHz ? hz / melLinearStepHz
                               : melLinearEnd + std::log(hz / melLinearEndHz) / melLogStep;
}

double melToHz(double mel) {
    return mel < melLinearEnd ? mel * melLinearStepHz
                              : melLinearEndHz * std::exp(melLogStep * (mel - melLinearEnd));
}

// The area-normalised triangular mel filter bank Whisper was trained with,
// as mel-major rows of fftBins weights.
std::vector<float> melFilterBank(int bands) {
    const double topMel = hzToMel(sampleRate / 2.0);
    std::vector<double> edges(static_cast<std::size_t>(bands) + 2);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i] = melToHz(topMel * static_cast<double>(i) / static_cast<double>(bands + 1));
    }

    std::vector<float> weights(static_cast<std::size_t>(bands) * fftBins, 0.0f);
    for (int band = 0; band < bands; ++band) {
        const double lower = edges[band];
        const double centre = edges[band + 1];
        const double upper = edges[band + 2];
        const double areaNormalisation = 2.0 / (upper - lower);
        for (int bin = 0; bin < fftBins; ++bin) {
            const double hz = static_cast<double>(bin) * sampleRate / fftSize;
            const double rising = (hz - lower) / (centre - lower);
            const double falling = (upper - hz) / (upper - centre);
            const double weight = std::max(0.0, std::min(rising, falling));
            weights[static_cast<std::size_t>(band) * fftBins + bin] =
                static_cast<float>(weight * areaNormalisation);
        }
    }
    return weights;
}

// A distinct ASCII word per id: its bijective base-26 spelling, most of them
// with a leading space as in Whisper's own vocabulary.
std::string textToken(const GgmlWhisperModelConfig& config, std::int32_t id) {
    if (id == spaceTokenId) {
        return " ";
    }
    if (config.fixedTranscript && id == fixedTranscriptTokenId) {
        return *config.fixedTranscript;
    }
    std::string letters;
    for (std::int32_t n = id + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
    }
    return id % 4 == 0 ? letters : " " + letters;
}

std::vector<TensorSpec> tensorSpecs(const GgmlWhisperModelConfig& c) {
    const std::int32_t state = c.audioState;
    std::vector<TensorSpec> specs = {
        {"encoder.positional_embedding", {state, c.audioContext}, false, Fill::embedding},
        {"encoder.conv1.weight", {3, c.melBands, state}, true, Fill::fanInUniform},
        {"encoder.conv1.bias", {1, state}, false, Fill::zeros},
        {"encoder.conv2.weight", {3, state, state}, true, Fill::fanInUniform},
        {"encoder.conv2.bias", {1, state}, false, Fill::zeros},
        {"encoder.ln_post.weight", {state}, false, Fill::ones},
        {"encoder.ln_post.bias", {state}, false, Fill::zeros},
        {"decoder.positional_embedding", {state, c.textContext}, false, Fill::embedding},
        {"decoder.token_embedding.weight", {state, c.vocabularySize}, true, Fill::embedding},
        {"decoder.ln.weight", {state}, false, Fill::ones},
        {"decoder.ln.bias", {state}, false, Fill::zeros},
    };

    // One attention block: layer norm, query/key/value/out projections (the
    // key projection has no bias).
    const auto addAttention = [&](const std::string& prefix, const std::string& norm) {
        specs.push_back({prefix + norm + ".weight", {state}, false, Fill::ones});
        specs.push_back({prefix + norm + ".bias", {state}, false, Fill::zeros});
        for (const char* projection : {"query", "key", "value", "out"}) {
            const std::string name =
                prefix + (norm == "attn_ln" ? "attn." : "cross_attn.") + projection;
            specs.push_back({name + ".weight", {state, state}, true, Fill::fanInUniform});
            if (std::string(projection) != "key") {
                specs.push_back({name + ".bias", {state}, false, Fill::zeros});
            }
        }
    };
    const auto addFeedForward = [&](const std::string& prefix) {
        specs.push_back({prefix + "mlp_ln.weight", {state}, false, Fill::ones});
        specs.push_back({prefix + "mlp_ln.bias", {state}, false, Fill::zeros});
        specs.push_back({prefix + "mlp.0.weight", {state, 4 * state}, true, Fill::fanInUniform});
        specs.push_back({prefix + "mlp.0.bias", {4 * state}, false, Fill::zeros});
        specs.push_back({prefix + "mlp.2.weight", {4 * state, state}, true, Fill::fanInUniform});
        specs.push_back({prefix + "mlp.2.bias", {state}, false, Fill::zeros});
    };

    for (int layer = 0; layer < c.audioLayers; ++layer) {
        const std::string prefix = "encoder.blocks." + std::to_string(layer) + ".";
        addAttention(prefix, "attn_ln");
        addFeedForward(prefix);
    }
    for (int layer = 0; layer < c.textLayers; ++layer) {
        const std::string prefix = "decoder.blocks." + std::to_string(layer) + ".";
        addAttention(prefix, "attn_ln");
        addAttention(prefix, "cross_attn_ln");
        addFeedForward(prefix);
    }
    return specs;
}

class ModelFile {
public:
    explicit ModelFile(const std::filesystem::path& path)
        : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_) {
            throw std::runtime_error("cannot create model file " + path.string());
        }
    }

    template <typename T>
    void put(T value) {
        out_.write(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void putBytes(const std::string& bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    template <typename T>
    void putArray(const std::vector<T>& values) {
        out_.write(reinterpret_cast<const char*>(values.data()),
                   static_cast<std::streamsize>(values.size() * sizeof(T)));
    }

    void finish() {
        out_.close();
        if (!out_) {
            throw std::runtime_error("cannot write model file " + path_.string());
        }
    }

private:
    std::filesystem::path path_;
    std::ofstream out_;
};

std::vector<float> tensorValues(const TensorSpec& spec, std::mt19937& random) {
    std::size_t count = 1;
    for (const std::int32_t extent : spec.shape) {
        count *= static_cast<std::size_t>(extent);
    }
    switch (spec.fill) {
    case Fill::zeros:
        return std::vector<float>(count, 0.0f);
    case Fill::ones:
        return std::vector<float>(count, 1.0f);
    case Fill::fanInUniform:
    case Fill::embedding: {
        // Matrices and convolutions sum over every dimension but the last.
        const std::size_t fanIn = count / static_cast<std::size_t>(spec.shape.back());
        const float bound =
            spec.fill == Fill::embedding ? 0.05f : 1.0f / std::sqrt(static_cast<float>(fanIn));
        std::uniform_real_distribution<float> distribution(-bound, bound);
        std::vector<float> values(count);
        for (float& value : values) {
            value = distribution(random);
        }
        return values;
    }
    }
    return {};
}

// The end of text token is the first special token, right after the text tokens.
std::int32_t endOfTextTokenId(const GgmlWhisperModelConfig& c) {
    return c.vocabularySize >= smallestMultilingualVocabulary ? multilingualTextTokenCount
                                                              : englishTextTokenCount;
}

void steerTowardsFixedTranscript(const GgmlWhisperModelConfig& c, const TensorSpec& spec,
                                 std::vector<float>& values) {
    if (spec.name == "decoder.token_embedding.weight") {
        const auto state = static_cast<std::size_t>(c.textState);
        const auto at = [&](std::int32_t token) -> float& {
            return values[static_cast<std::size_t>(token) * state];
        };
        for (std::int32_t token = 0; token < c.vocabularySize; ++token) {
            at(token) = 0.0f;
        }
        const std::int32_t firstTimestamp = c.vocabularySize - timestampTokenCount;
        const auto startStep = static_cast<std::int32_t>(
            std::lround(GgmlWhisperModelWriter::fixedTranscriptStart / timestampStep));
        at(fixedTranscriptTokenId) = transcriptSteering;
        at(firstTimestamp + startStep) = startTimestampSteering;
        at(c.vocabularySize - 1) = endTimestampSteering;
        // Coordinate 1 ends a transcript without timestamps (see above).
        const auto second = [&](std::int32_t token) -> float& {
            return values[static_cast<std::size_t>(token) * state + 1];
        };
        for (std::int32_t token = 0; token < c.vocabularySize; ++token) {
            second(token) = 0.0f;
        }
        second(fixedTranscriptTokenId) = transcriptMarker;
        second(endOfTextTokenId(c)) = endOfTextMarker;
    } else if (spec.name == "decoder.ln.weight") {
        values[0] = 0.0f;
    } else if (spec.name == "decoder.ln.bias") {
        values[0] = steeringStrength;
    }
}

} // namespace

GgmlWhisperModelWriter::GgmlWhisperModelWriter(GgmlWhisperModelConfig config)
    : config_(std::move(config)) {
    validate(config_);
}

void GgmlWhisperModelWriter::write(const std::filesystem::path& path) const {
    const GgmlWhisperModelConfig& c = config_;
    ModelFile file(path);

    file.put(fileMagic);
    for (const std::int32_t value :
         {c.vocabularySize, c.audioContext, c.audioState, c.audioHeads, c.audioLayers,
          c.textContext, c.textState, c.textHeads, c.textLayers, c.melBands}) {
        file.put(value);
    }
    file.put(fileTypeF16);

    file.put(std::int32_t{c.melBands});
    file.put(std::int32_t{fftBins});
    file.putArray(melFilterBank(c.melBands));

    const std::int32_t textTokens = c.vocabularySize >= smallestMultilingualVocabulary
                                        ? multilingualTextTokenCount
                                        : englishTextTokenCount;
    file.put(textTokens);
    for (std::int32_t id = 0; id < textTokens; ++id) {
        const std::string token = textToken(c, id);
        file.put(static_cast<std::uint32_t>(token.size()));
        file.putBytes(token);
    }

    std::mt19937 random(c.seed);
    for (const TensorSpec& spec : tensorSpecs(c)) {
        file.put(static_cast<std::int32_t>(spec.shape.size()));
        file.put(static_cast<std::int32_t>(spec.name.size()));
        file.put(spec.isWeightMatrix ? tensorTypeF16 : tensorTypeF32);
        for (const std::int32_t extent : spec.shape) {
            file.put(extent);
        }
        file.putBytes(spec.name);

        std::vector<float> values = tensorValues(spec, random);
        if (c.fixedTranscript) {
            steerTowardsFixedTranscript(c, spec, values);
        }
        if (spec.isWeightMatrix) {
            std::vector<std::uint16_t> halves(values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                halves[i] = toHalf(values[i]);
            }
            file.putArray(halves);
        } else {
            file.putArray(values);
        }
    }
    file.finish();
}

} // namespace dantrel::test
