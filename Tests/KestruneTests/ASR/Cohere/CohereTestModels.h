#pragma once

// Encoders and cache-external decoders with the Cohere recognizer's
// interface for tests: in-process ones whose answers a test scripts, and
// TorchScript ones written by the test-model writer.

#include "ASR/Parakeet/Decoder/ScriptedTdtModels.h"
#include "Kestrune/ASR/Cohere/CohereAsrConfig.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "TorchTestModelWriter.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test::cohere {

using ml::MLMultiArrayDataType;

// The encoder's sequence length and a small hidden width.
inline constexpr std::int64_t encoderFrames = 438;
inline constexpr std::int64_t hiddenWidth = 2;
inline constexpr std::int64_t vocabularySize = CohereAsrConfig::vocabSize;

inline std::vector<std::int64_t> cacheShape() {
    return {1, CohereAsrConfig::numDecoderHeads, CohereAsrConfig::maxSeqLen,
            CohereAsrConfig::headDim};
}

inline std::string cacheName(const char* kind, int layer, bool output = false) {
    return std::string(kind) + "_cache_" + std::to_string(layer) + (output ? "_out" : "");
}

inline ml::MLModelDescription encoderDescription() {
    return {
        {feature("input_features", MLMultiArrayDataType::float32, {1, 128, 3500}),
         feature("feature_length", MLMultiArrayDataType::int32, {1})},
        {feature("hidden_states", MLMultiArrayDataType::float32, {1, encoderFrames, hiddenWidth})},
        {}};
}

// The decoder's interface with caches and masks of `cacheType`; without the
// cache inputs or outputs named in `leftOut`.
inline ml::MLModelDescription decoderDescription(MLMultiArrayDataType cacheType,
                                                 const std::vector<std::string>& leftOut = {}) {
    ml::MLModelDescription description{
        {feature("input_id", MLMultiArrayDataType::int32, {1, 1}),
         feature("position_id", MLMultiArrayDataType::int32, {1, 1}),
         feature("encoder_hidden_states", MLMultiArrayDataType::float32,
                 {1, encoderFrames, hiddenWidth}),
         feature("cross_attention_mask", cacheType, {1, 1, 1, encoderFrames}),
         feature("attention_mask", cacheType, {1, 1, 1, CohereAsrConfig::maxSeqLen})},
        {feature("logits", MLMultiArrayDataType::float32, {1, 1, vocabularySize})},
        {}};
    const auto listed = [&](const std::string& name) {
        return std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end();
    };
    for (int layer = 0; layer < CohereAsrConfig::numDecoderLayers; ++layer) {
        for (const char* kind : {"k", "v"}) {
            if (listed(cacheName(kind, layer))) {
                description.inputs.push_back(
                    feature(cacheName(kind, layer), cacheType, cacheShape()));
            }
            if (listed(cacheName(kind, layer, true))) {
                description.outputs.push_back(
                    feature(cacheName(kind, layer, true), cacheType, cacheShape()));
            }
        }
    }
    return description;
}

// An element of an input view as a float, whatever its element type.
inline float element(const ml::TensorView& view, std::int64_t index) {
    switch (view.elementType) {
    case ml::TensorElementType::float32:
        return static_cast<const float*>(view.data)[index];
    case ml::TensorElementType::int32:
        return float(static_cast<const std::int32_t*>(view.data)[index]);
    case ml::TensorElementType::float16:
        return ml::float16Value(static_cast<const std::uint16_t*>(view.data)[index]);
    }
    return 0.0F;
}

// What a scripted encoder was handed.
struct EncoderCalls {
    std::vector<std::int32_t> featureLengths;
};

// Hidden states of zeros; records each call's "feature_length".
inline ml::MLModel scriptedEncoder(std::shared_ptr<EncoderCalls> calls,
                                   ml::MLModelDescription description = encoderDescription()) {
    const auto model =
        std::make_shared<ScriptedTorchModel>([calls](const ml::TensorViewMap& inputs) {
            calls->featureLengths.push_back(std::int32_t(element(inputs.at("feature_length"), 0)));
            ml::TensorBufferMap outputs;
            outputs.emplace("hidden_states", ml::TensorBuffer(ml::TensorElementType::float32,
                                                              {1, encoderFrames, hiddenWidth}));
            return outputs;
        });
    return scriptedModel("encoder", std::move(description), model);
}

// What one decoder step was handed.
struct DecoderStep {
    std::int32_t inputId = 0;
    std::int32_t positionId = 0;
    // k_cache_0's first element: the caches count the steps they went
    // through, so at step s it is s when every updated cache came back.
    float cacheCount = 0.0F;
    std::vector<float> attentionMask;
    std::vector<float> crossMask;
};

// The scores a scripted decoder answers a step with.
using StepScores = std::function<std::vector<float>(const DecoderStep&)>;

// Scores of zeros except `token`, which gets 1.
inline std::vector<float> favouring(std::int32_t token) {
    std::vector<float> scores(std::size_t(vocabularySize), 0.0F);
    scores[std::size_t(token)] = 1.0F;
    return scores;
}

inline std::vector<float> elements(const ml::TensorView& view) {
    std::vector<float> values(std::size_t(ml::elementCount(view.shape)));
    for (std::size_t index = 0; index < values.size(); ++index) {
        values[index] = element(view, std::int64_t(index));
    }
    return values;
}

// A cache-external decoder answering each step with `scores` and returning
// every cache plus one. Records the steps in `steps`. With
// `writesIntoTargets`, it writes into the caller's arrays.
inline ml::MLModel scriptedDecoder(StepScores scores,
                                   std::shared_ptr<std::vector<DecoderStep>> steps,
                                   MLMultiArrayDataType cacheType = MLMultiArrayDataType::float16,
                                   bool writesIntoTargets = false,
                                   ml::MLModelDescription description = ml::MLModelDescription{}) {
    if (description.inputs.empty()) {
        description = decoderDescription(cacheType);
    }
    const ml::TensorElementType tensorType = *ml::tensorElementType(cacheType);
    const auto model = std::make_shared<ScriptedTorchModel>(
        [scores = std::move(scores), steps, tensorType](const ml::TensorViewMap& inputs) {
            DecoderStep step;
            step.inputId = std::int32_t(element(inputs.at("input_id"), 0));
            step.positionId = std::int32_t(element(inputs.at("position_id"), 0));
            if (const auto cache = inputs.find("k_cache_0"); cache != inputs.end()) {
                step.cacheCount = element(cache->second, 0);
            }
            step.attentionMask = elements(inputs.at("attention_mask"));
            step.crossMask = elements(inputs.at("cross_attention_mask"));
            steps->push_back(step);
            ml::TensorBufferMap outputs;
            outputs.emplace("logits", buffer<float>({1, 1, vocabularySize}, scores(step)));
            for (const auto& [name, view] : inputs) {
                if (name.find("_cache_") == std::string::npos) {
                    continue;
                }
                ml::TensorBuffer updated(tensorType, view.shape);
                std::memcpy(updated.data(), view.data, updated.byteCount());
                if (tensorType == ml::TensorElementType::float16) {
                    updated.values<std::uint16_t>()[0] = ml::float16Bits(element(view, 0) + 1.0F);
                } else {
                    updated.values<float>()[0] = element(view, 0) + 1.0F;
                }
                outputs.emplace(name + "_out", std::move(updated));
            }
            return outputs;
        },
        writesIntoTargets);
    return scriptedModel("decoder", std::move(description), model);
}

// TorchScript models with the real names and shapes. The encoder's hidden
// states hold the feature length; the decoder predicts 100 + its position
// until position 12, then the end token, and predicts the unknown token
// instead whenever the caches did not come back, the encoder's output is
// not the one handed over, or the cross mask does not open exactly the
// first 13 frames (one second of audio).
inline const TestModel torchScriptEncoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    length = inputs["feature_length"].float()
    mean = torch.mean(inputs["input_features"])
    hidden = torch.zeros(1, 438, 2) + length.reshape(1, 1, 1) + mean * 0.0
    return {"hidden_states": hidden}
)",
    {{"input_features", TestFeatureType::float32, {1, 128, 3500}},
     {"feature_length", TestFeatureType::int32, {1}}},
    {{"hidden_states", TestFeatureType::float32, {1, 438, 2}}},
};

inline TestModel torchScriptDecoder() {
    TestModel model{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    position = int(inputs["position_id"][0, 0].item())
    count = int(inputs["k_cache_7"][0, 0, 0, 0].item())
    length = float(inputs["encoder_hidden_states"][0, 0, 0].item())
    cross = inputs["cross_attention_mask"]
    opened = bool(float(cross[0, 0, 0, 12].item()) == 0.0) and bool(float(cross[0, 0, 0, 13].item()) < -9999.0)
    token = 3
    if count != position or length != 100.0 or not opened:
        token = 0
    elif position < 12:
        token = 100 + position
    logits = torch.zeros(1, 1, 16384)
    logits[0, 0, token] = 1.0
    outputs: Dict[str, Tensor] = {"logits": logits}
    for layer in range(8):
        outputs["k_cache_" + str(layer) + "_out"] = inputs["k_cache_" + str(layer)] + 1.0
        outputs["v_cache_" + str(layer) + "_out"] = inputs["v_cache_" + str(layer)] + 1.0
    return outputs
)",
        {{"input_id", TestFeatureType::int32, {1, 1}},
         {"position_id", TestFeatureType::int32, {1, 1}},
         {"encoder_hidden_states", TestFeatureType::float32, {1, 438, 2}},
         {"cross_attention_mask", TestFeatureType::float16, {1, 1, 1, 438}},
         {"attention_mask", TestFeatureType::float16, {1, 1, 1, 108}}},
        {{"logits", TestFeatureType::float32, {1, 1, 16384}}},
    };
    for (int layer = 0; layer < 8; ++layer) {
        for (const char* kind : {"k", "v"}) {
            model.inputs.push_back(
                {cacheName(kind, layer), TestFeatureType::float16, cacheShape()});
            model.outputs.push_back(
                {cacheName(kind, layer, true), TestFeatureType::float16, cacheShape()});
        }
    }
    return model;
}

} // namespace kestrune::test::cohere
