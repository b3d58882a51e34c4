#pragma once

// In-process stand-ins for the separate PocketTTS models (conditioning,
// flow-LM step, flow decoder, Mimi decoder) with layer keys to match. They
// record what they were given so tests can see the order of conditioning
// rows, the sequences stepped and the state carried:
//
// - conditioning: writes value 0 of each valid row (plus the layer index)
//   into key channel 0 of the next slots and advances the position by the
//   rows it consumed (1, or "valid_len" in the batched form);
// - flow-LM step: advances the position by 1; its hidden state holds the
//   position, "sequence" value 0 and "bos_emb" value 0 (0 without it); its
//   end-of-speech logit is the test's function of the position;
// - flow decoder: echoes "latent_init" as "latent_final";
// - Mimi decoder: state "count" [1] becomes "count_out" = count + 1; its
//   audio holds count, then "latent" value 0, then 0.25 everywhere else.

#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "KestruneTests/Support/ScriptedTorchModel.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune::test::PocketSynthesisTestModels {

using ml::MLMultiArrayDataType;

struct ConditioningCall {
    // Rows consumed.
    std::int64_t rows = 0;
    // Value 0 of each consumed row.
    std::vector<float> firstValues;
    // Sum of magnitudes of every value beyond the consumed rows.
    double padding = 0;
};

struct StepCall {
    float position = 0;
    float sequenceValue = 0;
    bool hadBosEmb = false;
};

// What the models saw; shared by the models of one test.
struct Trace {
    mutable std::mutex mutex;
    std::vector<ConditioningCall> conditioning;
    std::vector<StepCall> steps;
    int flowDecoderCalls = 0;
    int mimiCalls = 0;
    // When set, every model runs it first: a fixed cost per prediction.
    std::function<void()> work;

    void runWork() const {
        if (work) {
            work();
        }
    }

    std::vector<ConditioningCall> conditioningCalls() const {
        const std::lock_guard lock(mutex);
        return conditioning;
    }
    std::vector<StepCall> stepCalls() const {
        const std::lock_guard lock(mutex);
        return steps;
    }
    int mimiCallCount() const {
        const std::lock_guard lock(mutex);
        return mimiCalls;
    }
};

inline std::vector<std::int64_t> cacheShape(bool split) {
    return split ? std::vector<std::int64_t>{1, 512, 16, 64}
                 : std::vector<std::int64_t>{2, 1, 512, 16, 64};
}

// Output keys of the stand-ins: "new_cache<i>" (or "new_k_cache<i>" and
// "new_v_cache<i>"), "new_position<i>", "transformer_out", "is_eos".
inline PocketTtsLayerKeys layerKeys(int layers, bool split, bool flowLM) {
    const auto kind =
        flowLM ? PocketTtsLayerKeys::ModelKind::flowLM : PocketTtsLayerKeys::ModelKind::cond;
    PocketTtsLayerKeys keys = PocketTtsLayerKeys::aneKeys(layers, kind);
    if (!split) {
        keys.vCacheKeys.reset();
        for (int layer = 0; layer < layers; ++layer) {
            keys.cacheKeys[static_cast<std::size_t>(layer)] = "new_cache" + std::to_string(layer);
        }
    }
    return keys;
}

namespace detail {

inline void addCacheFeatures(ml::MLModelDescription& description, int layers, bool split) {
    for (int layer = 0; layer < layers; ++layer) {
        const std::string index = std::to_string(layer);
        if (split) {
            description.inputs.push_back(
                feature("k_cache" + index, MLMultiArrayDataType::float32, cacheShape(true)));
            description.inputs.push_back(
                feature("v_cache" + index, MLMultiArrayDataType::float32, cacheShape(true)));
            description.outputs.push_back(
                feature("new_k_cache" + index, MLMultiArrayDataType::float32, cacheShape(true)));
            description.outputs.push_back(
                feature("new_v_cache" + index, MLMultiArrayDataType::float32, cacheShape(true)));
        } else {
            description.inputs.push_back(
                feature("cache" + index, MLMultiArrayDataType::float32, cacheShape(false)));
            description.outputs.push_back(
                feature("new_cache" + index, MLMultiArrayDataType::float32, cacheShape(false)));
        }
        description.inputs.push_back(
            feature("position" + index, MLMultiArrayDataType::float32, {1}));
        description.outputs.push_back(
            feature("new_position" + index, MLMultiArrayDataType::float32, {1}));
    }
}

inline ml::TensorBuffer copyOf(const ml::TensorView& view) {
    ml::TensorBuffer buffer(view.elementType, view.shape);
    std::memcpy(buffer.data(), view.data, buffer.byteCount());
    return buffer;
}

inline float valueAt(const ml::TensorView& view, std::int64_t index) {
    return static_cast<const float*>(view.data)[index];
}

// Copies every layer's caches, writes `rowValues` (value 0 of the rows,
// plus the layer index) at the slots from the position on, and advances
// the position by `advance`.
inline void advanceCaches(const ml::TensorViewMap& inputs, ml::TensorBufferMap& outputs, int layers,
                          bool split, const std::vector<float>& rowValues, float advance) {
    for (int layer = 0; layer < layers; ++layer) {
        const std::string index = std::to_string(layer);
        const float position = valueAt(inputs.at("position" + index), 0);
        ml::TensorBuffer keys = copyOf(inputs.at((split ? "k_cache" : "cache") + index));
        float* values = keys.values<float>().data();
        for (std::size_t row = 0; row < rowValues.size(); ++row) {
            const auto slot = static_cast<std::int64_t>(position) + static_cast<std::int64_t>(row);
            if (slot < 512) {
                values[slot * 1024] = rowValues[row] + static_cast<float>(layer);
            }
        }
        if (split) {
            outputs.emplace("new_k_cache" + index, std::move(keys));
            outputs.emplace("new_v_cache" + index, copyOf(inputs.at("v_cache" + index)));
        } else {
            outputs.emplace("new_cache" + index, std::move(keys));
        }
        outputs.emplace("new_position" + index, buffer<float>({1}, {position + advance}));
    }
}

} // namespace detail

// The conditioning model, one row per call or batches of 256 rows.
// Where a factory hands out the model's implementation, for callers that
// run it directly.
using ImplementationOut = std::shared_ptr<const ml::TorchModel>*;

inline ml::MLModel conditioningModel(std::shared_ptr<Trace> trace, int layers, bool split,
                                     bool batched, ImplementationOut implementationOut = nullptr) {
    ml::MLModelDescription description;
    const std::int64_t rows = batched ? 256 : 1;
    description.inputs.push_back(
        feature("conditioning", MLMultiArrayDataType::float32, {1, rows, 1024}));
    if (batched) {
        description.inputs.push_back(feature("valid_len", MLMultiArrayDataType::float32, {1}));
    }
    detail::addCacheFeatures(description, layers, split);
    auto implementation = std::make_shared<ScriptedTorchModel>(
        [trace, layers, split, batched](const ml::TensorViewMap& inputs) {
            trace->runWork();
            const ml::TensorView& conditioning = inputs.at("conditioning");
            const auto valid =
                batched ? static_cast<std::int64_t>(detail::valueAt(inputs.at("valid_len"), 0)) : 1;
            ConditioningCall call;
            call.rows = valid;
            const std::int64_t total = conditioning.shape[1];
            for (std::int64_t row = 0; row < total; ++row) {
                if (row < valid) {
                    call.firstValues.push_back(detail::valueAt(conditioning, row * 1024));
                } else {
                    for (std::int64_t column = 0; column < 1024; ++column) {
                        call.padding +=
                            std::fabs(detail::valueAt(conditioning, row * 1024 + column));
                    }
                }
            }
            ml::TensorBufferMap outputs;
            detail::advanceCaches(inputs, outputs, layers, split, call.firstValues,
                                  static_cast<float>(valid));
            const std::lock_guard lock(trace->mutex);
            trace->conditioning.push_back(std::move(call));
            return outputs;
        });
    if (implementationOut != nullptr) {
        *implementationOut = implementation;
    }
    return scriptedModel(batched ? "cond_prefill" : "cond_step", std::move(description),
                         implementation);
}

// The flow-LM step; `eosLogit` gives the end-of-speech logit for the
// position the step starts at, and `beforeStep` (when set) runs first with
// the call's index, so a test can hold the step.
inline ml::MLModel flowLMModel(std::shared_ptr<Trace> trace, int layers, bool split,
                               std::function<float(float position)> eosLogit,
                               std::function<void(int call)> beforeStep = {},
                               ImplementationOut implementationOut = nullptr) {
    ml::MLModelDescription description;
    description.inputs.push_back(feature("sequence", MLMultiArrayDataType::float32, {1, 1, 32}));
    if (!split) {
        description.inputs.push_back(feature("bos_emb", MLMultiArrayDataType::float32, {32}));
    }
    detail::addCacheFeatures(description, layers, split);
    description.outputs.push_back(
        feature("transformer_out", MLMultiArrayDataType::float32, {1, 1, 1024}));
    description.outputs.push_back(feature("is_eos", MLMultiArrayDataType::float32, {1, 1, 1}));
    auto implementation = std::make_shared<ScriptedTorchModel>(
        [trace, layers, split, eosLogit, beforeStep](const ml::TensorViewMap& inputs) {
            int index = 0;
            {
                const std::lock_guard lock(trace->mutex);
                index = static_cast<int>(trace->steps.size());
            }
            if (beforeStep) {
                beforeStep(index);
            }
            trace->runWork();
            const float position = detail::valueAt(inputs.at("position0"), 0);
            const auto bos = inputs.find("bos_emb");
            StepCall call{position, detail::valueAt(inputs.at("sequence"), 0), bos != inputs.end()};
            ml::TensorBufferMap outputs;
            detail::advanceCaches(inputs, outputs, layers, split, {}, 1.0f);
            std::vector<float> hidden(1024, 0.0f);
            hidden[0] = position;
            hidden[1] = call.sequenceValue;
            hidden[2] = bos != inputs.end() ? detail::valueAt(bos->second, 0) : 0.0f;
            outputs.emplace("transformer_out", buffer<float>({1, 1, 1024}, hidden));
            outputs.emplace("is_eos", buffer<float>({1, 1, 1}, {eosLogit(position)}));
            const std::lock_guard lock(trace->mutex);
            trace->steps.push_back(call);
            return outputs;
        });
    if (implementationOut != nullptr) {
        *implementationOut = implementation;
    }
    return scriptedModel("flowlm_step", std::move(description), implementation);
}

// The flow decoder, echoing its noise under `outputName`.
inline ml::MLModel flowDecoderModel(std::shared_ptr<Trace> trace,
                                    const std::string& outputName = "latent_final",
                                    ImplementationOut implementationOut = nullptr) {
    ml::MLModelDescription description;
    description.inputs.push_back(
        feature("transformer_out", MLMultiArrayDataType::float32, {1, 1024}));
    description.inputs.push_back(feature("latent_init", MLMultiArrayDataType::float32, {1, 32}));
    description.outputs.push_back(feature(outputName, MLMultiArrayDataType::float32, {1, 32}));
    auto implementation =
        std::make_shared<ScriptedTorchModel>([trace, outputName](const ml::TensorViewMap& inputs) {
            trace->runWork();
            ml::TensorBufferMap outputs;
            outputs.emplace(outputName, detail::copyOf(inputs.at("latent_init")));
            const std::lock_guard lock(trace->mutex);
            ++trace->flowDecoderCalls;
            return outputs;
        });
    if (implementationOut != nullptr) {
        *implementationOut = implementation;
    }
    return scriptedModel("flow_decoder", std::move(description), implementation);
}

inline PocketTtsMimiKeys mimiKeys() {
    PocketTtsMimiKeys keys;
    keys.audioOutput = "audio";
    keys.stateMapping = {{"count", "count_out"}};
    keys.stateShapes = {{"count", {1}}};
    return keys;
}

// The Mimi decoder counting its calls in its state; audio of `audioType`.
inline ml::MLModel mimiModel(std::shared_ptr<Trace> trace,
                             ml::TensorElementType audioType = ml::TensorElementType::float32,
                             ImplementationOut implementationOut = nullptr) {
    ml::MLModelDescription description;
    description.inputs.push_back(feature("latent", MLMultiArrayDataType::float32, {1, 32}));
    description.inputs.push_back(feature("count", MLMultiArrayDataType::float32, {1}));
    description.outputs.push_back(feature("audio",
                                          audioType == ml::TensorElementType::float16
                                              ? MLMultiArrayDataType::float16
                                              : MLMultiArrayDataType::float32,
                                          {1, 1, 1920}));
    description.outputs.push_back(feature("count_out", MLMultiArrayDataType::float32, {1}));
    auto implementation =
        std::make_shared<ScriptedTorchModel>([trace, audioType](const ml::TensorViewMap& inputs) {
            trace->runWork();
            const float count = detail::valueAt(inputs.at("count"), 0);
            std::vector<float> audio(1920, 0.25f);
            audio[0] = count;
            audio[1] = detail::valueAt(inputs.at("latent"), 0);
            ml::TensorBuffer samples(audioType, {1, 1, 1920});
            if (audioType == ml::TensorElementType::float16) {
                auto bits = samples.values<std::uint16_t>();
                for (std::size_t index = 0; index < audio.size(); ++index) {
                    bits[index] = ml::float16Bits(audio[index]);
                }
            } else {
                std::memcpy(samples.data(), audio.data(), audio.size() * sizeof(float));
            }
            ml::TensorBufferMap outputs;
            outputs.emplace("audio", std::move(samples));
            outputs.emplace("count_out", buffer<float>({1}, {count + 1.0f}));
            const std::lock_guard lock(trace->mutex);
            ++trace->mimiCalls;
            return outputs;
        });
    if (implementationOut != nullptr) {
        *implementationOut = implementation;
    }
    return scriptedModel("mimi_decoder", std::move(description), implementation);
}

} // namespace kestrune::test::PocketSynthesisTestModels
