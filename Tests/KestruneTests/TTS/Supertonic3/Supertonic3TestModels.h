#pragma once

// A small Supertonic-3 model set for tests: the four stages with the real
// feature names, element types and shapes, "tts.json", the character table
// and the voice styles, laid out as the model folder holds them.
//
// The stages compute little, so a test can read what each was given:
//   DurationPredictor  "duration" = seconds + perScalar x sum(text_mask)
//   TextEncoder        "text_emb" [1, 256, 128] holding text_ids[0, 0]
//   VectorEstimator    adds 1 to the latent per step, the noise dropped at
//                      step 0; channel 0 holds total_step, channel 1 the sum
//                      of current_step, channel 2 the ones of latent_mask,
//                      channel 3 the sum of |noise| over padded frames at
//                      step 0, channel 4 the padded length, channel 5
//                      text_emb[0, 0, 0], channel 6 style_ttl[0, 0, 1]
//   Vocoder            "wav": channels 0 to 6 of frame 0, then the latent
//                      length, then 0.25 up to `vocoderSamples` values

#include "TTS/Supertonic3/Supertonic3TestFiles.h"
#include "TestModels/TorchTestModelWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::test {

struct Supertonic3TestModelSet {
    float seconds = 1.2F;
    float perScalar = 0.0F;
    std::int64_t vocoderSamples = 60000;
    // The names of the stages' outputs, changed where a test needs one
    // missing.
    std::string durationName = "duration";
    std::string textEmbName = "text_emb";
    std::string denoisedName = "denoised_latent";
    std::string wavName = "wav";
    // Frames the estimator adds to its output, 0 unless a test needs a
    // latent of the wrong size.
    int extraFrames = 0;
};

inline TestFeature
supertonic3Feature(std::string name, TestFeatureType type, std::vector<std::int64_t> shape,
                   std::vector<std::pair<std::int64_t, std::int64_t>> range = {}) {
    return {std::move(name), type, std::move(shape), std::move(range)};
}

// A number as TorchScript source reads it.
inline std::string supertonic3Number(double value) {
    if (std::isnan(value)) {
        return "float(\"nan\")";
    }
    if (std::isinf(value)) {
        return value > 0 ? "float(\"inf\")" : "float(\"-inf\")";
    }
    return std::to_string(value);
}

inline TestModel supertonic3DurationPredictor(const Supertonic3TestModelSet& set) {
    constexpr auto f32 = TestFeatureType::float32;
    return {"\ndef forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
            "    scalars = inputs[\"text_mask\"].sum()\n"
            "    seconds = torch.full([1], " +
                supertonic3Number(set.seconds) + ") + scalars * " +
                supertonic3Number(set.perScalar) +
                "\n"
                "    return {\"" +
                set.durationName + "\": seconds}\n",
            {supertonic3Feature("text_ids", TestFeatureType::int32, {1, 128}),
             supertonic3Feature("text_mask", f32, {1, 1, 128}),
             supertonic3Feature("style_dp", f32, {1, 8, 16})},
            {supertonic3Feature(set.durationName, f32, {1})}};
}

inline TestModel supertonic3TextEncoder(const Supertonic3TestModelSet& set) {
    constexpr auto f32 = TestFeatureType::float32;
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    first = inputs["text_ids"][0, 0].float()
    return {")" +
                set.textEmbName +
                R"(": torch.zeros(1, 256, 128) + first}
)",
            {supertonic3Feature("text_ids", TestFeatureType::int32, {1, 128}),
             supertonic3Feature("text_mask", f32, {1, 1, 128}),
             supertonic3Feature("style_ttl", f32, {1, 50, 256})},
            {supertonic3Feature(set.textEmbName, f32, {1, 256, 128})}};
}

// A dynamic estimator (`bucket` 0) or one of a fixed length.
inline TestModel supertonic3VectorEstimator(const Supertonic3TestModelSet& set,
                                            std::int64_t bucket) {
    constexpr auto f32 = TestFeatureType::float32;
    const std::pair<std::int64_t, std::int64_t> frames =
        bucket == 0 ? std::pair<std::int64_t, std::int64_t>{0, 100000}
                    : std::pair<std::int64_t, std::int64_t>{bucket, bucket};
    const std::int64_t shown = bucket == 0 ? 1 : bucket;
    const std::string extra = std::to_string(set.extraFrames);
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["noisy_latent"]
    step = inputs["current_step"][0]
    mask = inputs["latent_mask"]
    first = bool(step == 0.0)
    out = x + 1.0
    if first:
        out = torch.ones_like(x)
        out[:, 1, :] = 0.0
        out[:, 2, :] = mask.sum()
        out[:, 3, :] = (x.abs() * (1.0 - mask)).sum()
        out[:, 4, :] = float(x.size(2))
        out[:, 5, :] = inputs["text_emb"][0, 0, 0]
        out[:, 6, :] = inputs["style_ttl"][0, 0, 1]
    else:
        out[:, 2:7, :] = x[:, 2:7, :]
        out[:, 1, :] = x[:, 1, :] + step
    out[:, 0, :] = inputs["total_step"][0]
    if )" + extra +
                R"( > 0:
        out = torch.cat([out, torch.zeros(x.size(0), x.size(1), )" +
                extra + R"()], 2)
    return {")" +
                set.denoisedName +
                R"(": out}
)",
            {supertonic3Feature("noisy_latent", f32, {1, 144, shown}, {{1, 1}, {144, 144}, frames}),
             supertonic3Feature("text_emb", f32, {1, 256, 128}),
             supertonic3Feature("style_ttl", f32, {1, 50, 256}),
             supertonic3Feature("latent_mask", f32, {1, 1, shown}, {{1, 1}, {1, 1}, frames}),
             supertonic3Feature("text_mask", f32, {1, 1, 128}),
             supertonic3Feature("current_step", f32, {1}),
             supertonic3Feature("total_step", f32, {1})},
            {supertonic3Feature(set.denoisedName, f32, {1, 144, shown})}};
}

inline TestModel supertonic3Vocoder(const Supertonic3TestModelSet& set) {
    constexpr auto f32 = TestFeatureType::float32;
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    latent = inputs["latent"]
    head = latent[0, 0:7, 0]
    length = torch.full([1], float(latent.size(2)))
    rest = torch.full([)" +
                std::to_string(set.vocoderSamples - 8) +
                R"(], 0.25)
    return {")" +
                set.wavName +
                R"(": torch.cat([head, length, rest]).unsqueeze(0)}
)",
            {supertonic3Feature("latent", f32, {1, 144, 1}, {{1, 1}, {144, 144}, {1, 100000}})},
            {supertonic3Feature(set.wavName, f32, {1, set.vocoderSamples})}};
}

// A table of 256 entries whose entry v is v.
inline std::string supertonic3TestIndexer(std::size_t size = 256) {
    nlohmann::json table = nlohmann::json::array();
    for (std::size_t value = 0; value < size; ++value) {
        table.push_back(value);
    }
    return table.dump();
}

inline const char* supertonic3TestConfig() {
    return R"({"ae": {"sample_rate": 44100, "base_chunk_size": 512},
               "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})";
}

// The vector estimators' files of a variant, relative to the model folder.
inline std::vector<std::pair<std::string, std::int64_t>>
supertonic3EstimatorFiles(const std::string& variant) {
    if (variant.starts_with("dyn-")) {
        return {{"VectorEstimatorVariants/VectorEstimator_" + variant.substr(4) + ".mlmodelc", 0}};
    }
    if (variant.starts_with("ane-")) {
        std::vector<std::pair<std::string, std::int64_t>> files;
        for (const std::int64_t bucket : {128, 256, 512}) {
            files.emplace_back("VectorEstimatorVariants/VectorEstimator_L" +
                                   std::to_string(bucket) + "_" + variant.substr(4) + ".mlmodelc",
                               bucket);
        }
        return files;
    }
    return {{"VectorEstimator.mlmodelc", 0}};
}

// The model folder for `variant` ("ane-int4", "dyn-int8", "" for the
// half-precision one): the four stages, "tts.json", the table and the voice
// styles F1 and M2.
inline void writeSupertonic3TestModels(const std::filesystem::path& modelFolder,
                                       const std::string& variant,
                                       const Supertonic3TestModelSet& set = {}) {
    writeTorchTestModel(modelFolder / "DurationPredictor.mlmodelc",
                        supertonic3DurationPredictor(set));
    writeTorchTestModel(modelFolder / "TextEncoder.mlmodelc", supertonic3TextEncoder(set));
    writeTorchTestModel(modelFolder / "Vocoder.mlmodelc", supertonic3Vocoder(set));
    for (const auto& [file, bucket] : supertonic3EstimatorFiles(variant)) {
        writeTorchTestModel(modelFolder / file, supertonic3VectorEstimator(set, bucket));
    }
    writeSupertonic3TestFile(modelFolder / "tts.json", supertonic3TestConfig());
    writeSupertonic3TestFile(modelFolder / "unicode_indexer.json", supertonic3TestIndexer());
    writeSupertonic3TestFile(modelFolder / "voice_styles" / "F1.json", supertonic3TestVoiceStyle());
    writeSupertonic3TestFile(modelFolder / "voice_styles" / "M2.json", supertonic3TestVoiceStyle());
}

} // namespace kestrune::test
