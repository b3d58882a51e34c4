/*
 * Turns a hidden state into a latent, and a latent into one frame of audio samples, with one model
 * call each. flowDecode mixes the hidden state with noise drawn from the caller's generator.
 * runMimiDecoder takes the latent together with the tensors in MimiState and writes the model's
 * new tensors back, so the next call continues where this one stopped. loadMimiInitialState builds
 * the state for the first call. Calls that share a MimiState or a SeededRNG must therefore run one
 * after another, in frame order.
 */
#include "PocketTtsDecoding.h"

#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "PocketTTSError.h"
#include "PocketTtsConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace kestrune::PocketTtsSynthesizer {

namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr std::int64_t latentDim = PocketTtsConstants::latentDim;
// 0 ... 2^24 inclusive.
constexpr std::uint32_t noiseBound = (1U << 24) + 1;

// The const covers the array handle, not its elements, so the result is writable. The element type
// is not checked here: the array must be float32.
float* floats(const MLMultiArray& array) {
    return reinterpret_cast<float*>(array.dataPointer());
}

// Copies latentDim values without a length check, so the span must hold at least that many;
// runMimiDecoder tests this before it calls.
MLMultiArray latentArray(std::span<const float> values) {
    MLMultiArray array({1, latentDim}, MLMultiArrayDataType::float32);
    std::copy_n(values.begin(), latentDim, floats(array));
    return array;
}

// A missing feature and a feature that is not a multi-array both give nullopt, so callers need one
// test for the two cases.
std::optional<MLMultiArray> multiArrayOutput(const ml::MLFeatureProvider& outputs,
                                             std::string_view name) {
    const std::optional<ml::MLFeatureValue> value = outputs.featureValue(name);
    if (!value || value->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *value->multiArrayValue();
}

// A file that shrinks after its size was taken makes the read fall short, which also ends in the
// throw below.
std::vector<char> readWholeFile(const std::filesystem::path& file) {
    // Throws for anything but a readable file (a folder, say).
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
    std::ifstream stream(file, std::ios::binary);
    std::vector<char> bytes(size);
    if (!stream || !stream.read(bytes.data(), static_cast<std::streamsize>(size))) {
        throw std::filesystem::filesystem_error("cannot read", file,
                                                std::make_error_code(std::errc::io_error));
    }
    return bytes;
}

} // namespace

FrameNoise frameNoise(float temperature, SeededRNG& rng) {
    // 2^-24 maps the draws 0 ... 2^24 onto 0 ... 1 with both ends included; a draw of 2^23 becomes
    // 0.5.
    constexpr float unit = 0x1p-24f;
    // The temperature is a variance, so its root scales the values: 0.49 gives 0.7. It must not be
    // negative, or every value becomes NaN.
    const float scale = std::sqrt(temperature);
    FrameNoise noise{};
    for (float& value : noise) {
        // The two draws are separate statements to fix their order; swapping them would change the
        // noise that a given seed yields.
        const std::uint32_t a = rng.nextBounded(noiseBound);
        const std::uint32_t b = rng.nextBounded(noiseBound);
        // Keeps the logarithm finite when a is 0: the radius is then about 14.4 instead of
        // infinite. For any other draw the addend is too small to change the sum.
        const float u1 = static_cast<float>(a) * unit + std::numeric_limits<float>::denorm_min();
        const float u2 = static_cast<float>(b) * unit + 0.0f;
        const float radius = std::sqrt(-2.0f * std::log(u1));
        // 6.283185 is a full turn, so u2 picks the angle. With a = 2^23 and b = 0, radius and z
        // are about 1.177, and temperature 0.49 makes the value about 0.824.
        const float z = radius * std::cos(u2 * 6.283185f);
        value = scale * z;
    }
    return noise;
}

// Takes the values in storage order and ignores the source's shape, so [1, 1, dim] and [1, dim]
// give the same result. Extra values after the first dim are dropped.
MLMultiArray reshapeToFlat(const MLMultiArray& array, std::int64_t dim) {
    // The byte count is tested as well as the element count because the memcpy below reads raw
    // storage.
    if (array.dataType() != MLMultiArrayDataType::float32 || array.count() < dim ||
        array.byteCount() < static_cast<std::size_t>(dim) * sizeof(float)) {
        throw PocketTTSError::processingFailed(
            "hidden state holds " + std::to_string(array.count()) + " values, expected " +
            std::to_string(dim) + " float32 values");
    }
    MLMultiArray flat({1, dim}, MLMultiArrayDataType::float32);
    std::memcpy(flat.dataPointer(), array.dataPointer(), static_cast<std::size_t>(dim) * 4);
    return flat;
}

std::vector<float> flowDecode(const MLMultiArray& transformerOut, float temperature,
                              const ml::MLModel& model, SeededRNG& rng) {
    const FrameNoise noise = frameNoise(temperature, rng);
    ml::MLFeatureDictionary inputs;
    inputs.emplace("transformer_out", ml::MLFeatureValue(reshapeToFlat(
                                          transformerOut, PocketTtsConstants::transformerDim)));
    inputs.emplace("latent_init", ml::MLFeatureValue(latentArray(noise)));
    const ml::MLDictionaryFeatureProvider provider(std::move(inputs));
    const ml::MLPredictionOptions options;
    const ml::MLDictionaryFeatureProvider outputs = model.prediction(provider, options);

    const std::set<std::string> names = outputs.featureNames();
    // The set is sorted, so the fallback is the first name in order and does not vary between
    // calls.
    const std::string name = names.contains("latent_final") ? std::string("latent_final")
                             : names.empty()                ? std::string()
                                                            : *names.begin();
    const std::optional<MLMultiArray> latent = multiArrayOutput(outputs, name);
    if (!latent || latent->count() < latentDim) {
        throw PocketTTSError::processingFailed("Missing fused flow decoder latent_final output");
    }
    return ml::MultiArrayValues::floats(*latent, latentDim);
}

std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state,
                                  const ml::MLModel& model, const PocketTtsMimiKeys& mimiKeys) {
    if (static_cast<std::int64_t>(latent.size()) < latentDim) {
        throw PocketTTSError::processingFailed("latent has " + std::to_string(latent.size()) +
                                               " values, expected " + std::to_string(latentDim));
    }
    ml::MLFeatureDictionary inputs;
    inputs.emplace("latent", ml::MLFeatureValue(latentArray(latent)));
    for (const PocketTtsMimiKeys::StatePair& pair : mimiKeys.stateMapping) {
        // pair.input is both the key in the state and the name of the model's input feature.
        const auto tensor = state.tensors.find(pair.input);
        if (tensor == state.tensors.end()) {
            throw PocketTTSError::processingFailed("Mimi state missing tensor '" + pair.input +
                                                   "'");
        }
        inputs.insert_or_assign(pair.input, ml::MLFeatureValue(tensor->second));
    }
    const ml::MLDictionaryFeatureProvider provider(std::move(inputs));
    const ml::MLPredictionOptions options;
    const ml::MLDictionaryFeatureProvider outputs = model.prediction(provider, options);

    const std::optional<MLMultiArray> audio = multiArrayOutput(outputs, mimiKeys.audioOutput);
    if (!audio) {
        throw PocketTTSError::processingFailed("Missing Mimi audio output");
    }
    const std::int64_t frameSamples = PocketTtsConstants::samplesPerFrame;
    if (audio->count() < frameSamples) {
        throw PocketTTSError::processingFailed(
            "Mimi audio output holds " + std::to_string(audio->count()) + " samples, expected " +
            std::to_string(frameSamples));
    }
    // The samples are taken before the state is touched, so an error up to this point leaves the
    // state as it was.
    std::vector<float> samples = ml::MultiArrayValues::floats(*audio, frameSamples);
    for (const PocketTtsMimiKeys::StatePair& pair : mimiKeys.stateMapping) {
        const std::optional<MLMultiArray> value = multiArrayOutput(outputs, pair.output);
        if (!value) {
            throw PocketTTSError::processingFailed("Missing Mimi state output: " + pair.output +
                                                   " (for " + pair.input + ")");
        }
        // Stored under the input name, because that is what the next call looks up. A missing
        // output throws when earlier pairs are already replaced, so the state then mixes two
        // frames.
        state.tensors.insert_or_assign(pair.input, *value);
    }
    return samples;
}

MimiState loadMimiInitialState(const std::filesystem::path& folder,
                               const PocketTtsMimiKeys& mimiKeys) {
    const std::filesystem::path stateFolder = folder / "constants_bin" / "mimi_init_state";
    MimiState state;
    for (const auto& [name, shape] : mimiKeys.stateShapes) {
        MLMultiArray array(shape, MLMultiArrayDataType::float32);
        // A shape with a zero extent has no values to load, but its tensor is still entered below,
        // since runMimiDecoder throws when a paired input is absent.
        const bool empty =
            std::ranges::any_of(shape, [](std::int64_t extent) { return extent == 0; });
        if (!empty) {
            const std::filesystem::path file = stateFolder / (name + ".bin");
            if (std::filesystem::exists(file)) {
                const std::vector<char> bytes = readWholeFile(file);
                const auto expected = static_cast<std::size_t>(array.count()) * sizeof(float);
                // Only an exact match is copied: shape [1, 4, 8] needs 32 * 4 = 128 bytes, and a
                // file of 124 is ignored as a whole. The bytes are taken as they are, so they must
                // be float32 in the machine's byte order.
                if (bytes.size() == expected) {
                    std::memcpy(array.dataPointer(), bytes.data(), expected);
                }
            }
        }
        state.tensors.insert_or_assign(name, array);
    }
    return state;
}

} // namespace kestrune::PocketTtsSynthesizer
