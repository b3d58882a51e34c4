#pragma once

// The five decode models of the multilingual Nemotron recognizer as scripted
// in-process models that record every call, for driving its decoder step by
// step. Each joint-side call (fused, or the bare joint) answers the next id
// of `answers`, the blank once they run out, and fails on -1; the state
// outputs are the inputs plus 1 (h) and plus 2 (c), so a call's h_in tells
// how many tokens were committed before it.

#include "ASR/Parakeet/Streaming/ScriptedNemotronModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualDecodingState.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualModelSetup.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualTokenizer.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrune::test {

// One model call as the script saw it.
struct DecodeCall {
    std::string model;
    float token = 0;
    float hidden = 0;
    // Element 0 of "encoder" or "encoder_proj" (NaN for the decoder alone).
    float frame = 0;
    const void* tokenMemory = nullptr;
};

// The decode models a test loads.
struct DecodePaths {
    bool noEncProj = false;
    bool argmax = false;
    bool fused = false;
    bool bare = false;
};

class ScriptedMultilingualDecodeModels {
public:
    static constexpr std::int64_t blank = 9;
    static constexpr std::int64_t encoderDim = 2;
    static constexpr std::int64_t hidden = 3;
    static constexpr std::int64_t projectionWidth = 4;
    // Ids 0 to 2 are words, 3 and 4 language tags; 5 to 8 have no piece.
    static constexpr const char* vocabulary =
        R"({"0": "▁Hallo", "1": "▁Welt", "2": "▁", "3": "<de>", "4": "<fr>"})";

    std::deque<std::int64_t> answers;
    std::vector<DecodeCall> calls;
    // Outputs left out of the models' descriptions.
    std::set<std::string> omittedOutputs;
    // Run before each call, with the call's index.
    std::function<void(std::size_t)> beforeCall;

    // A decoding state with the chosen models, their stored options and
    // every reusable input, zero decoder state and the blank as last token.
    NemotronMultilingualDecodingState state(const DecodePaths& paths) {
        NemotronMultilingualDecodingState state;
        state.blankIdx = blank;
        state.langTagTokenIds = {3, 4};
        if (paths.noEncProj) {
            state.models.decoderJointNoEncProj =
                model("decoder_joint_noencproj", fusedDescription("encoder_proj"));
        }
        if (paths.argmax) {
            state.models.decoderJointArgmax =
                model("decoder_joint_argmax", fusedDescription("encoder", true));
        }
        if (paths.fused) {
            state.models.decoderJoint = model("decoder_joint", fusedDescription("encoder"));
        }
        if (paths.bare) {
            state.models.decoder = model("decoder", decoderDescription());
            state.models.joint = model("joint", jointDescription());
        }
        const auto options = [](const std::optional<ml::MLModel>& loaded) {
            return NemotronMultilingualModelSetup::makePredictionOptions(loaded ? &*loaded
                                                                                : nullptr);
        };
        state.predictionOptions.decoder = options(state.models.decoder);
        state.predictionOptions.joint = options(state.models.joint);
        state.predictionOptions.decoderJoint = options(state.models.decoderJoint);
        state.predictionOptions.decoderJointArgmax = options(state.models.decoderJointArgmax);
        state.predictionOptions.decoderJointNoEncProj = options(state.models.decoderJointNoEncProj);
        state.stepBuffers.encoderStepBuf = ml::MLMultiArray({1, encoderDim, 1}, F::float32);
        state.stepBuffers.encoderProjStepBuf =
            ml::MLMultiArray({1, 1, projectionWidth}, F::float32);
        state.stepBuffers.tokenInputBuf = ml::MLMultiArray({1, 1}, F::int32);
        state.stepBuffers.tokenLenBuf = ml::MLMultiArray({1}, F::int32);
        state.stepBuffers.tokenLenBuf->setValue(0, 1);
        state.tokenizer = tokenizer();
        state.hState = ml::MLMultiArray({1, 1, hidden}, F::float32);
        state.cState = ml::MLMultiArray({1, 1, hidden}, F::float32);
        state.lastToken = blank;
        return state;
    }

    // [1, encoderDim, frames]: frame t holds 10 t + d in row d.
    static ml::MLMultiArray encoded(std::int64_t frames) {
        ml::MLMultiArray array({1, encoderDim, frames}, F::float32);
        for (std::int64_t d = 0; d < encoderDim; ++d) {
            for (std::int64_t t = 0; t < frames; ++t) {
                array.setValue(d * frames + t, static_cast<double>(10 * t + d));
            }
        }
        return array;
    }

    // [1, frames, projectionWidth]: row t holds 100 + t.
    static ml::MLMultiArray projection(std::int64_t frames) {
        ml::MLMultiArray array({1, frames, projectionWidth}, F::float32);
        for (std::int64_t index = 0; index < array.count(); ++index) {
            array.setValue(index, static_cast<double>(100 + index / projectionWidth));
        }
        return array;
    }

    // The calls made to one model.
    std::vector<DecodeCall> callsTo(const std::string& name) const {
        std::vector<DecodeCall> matching;
        for (const DecodeCall& call : calls) {
            if (call.model == name) {
                matching.push_back(call);
            }
        }
        return matching;
    }

    std::vector<std::string> modelsCalled() const {
        std::vector<std::string> names;
        for (const DecodeCall& call : calls) {
            names.push_back(call.model);
        }
        return names;
    }

private:
    using F = ml::MLMultiArrayDataType;

    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer() const {
        const std::filesystem::path folder = temporaryTestFolder("decode-vocabulary");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tokenizer.json", std::ios::binary | std::ios::trunc) << vocabulary;
        return std::make_shared<const NemotronMultilingualTokenizer>(folder / "tokenizer.json",
                                                                     std::set<std::int64_t>{3, 4});
    }

    ml::MLModel model(const std::string& name, ml::MLModelDescription description) {
        std::erase_if(description.outputs, [this](const ml::MLFeatureDescription& output) {
            return omittedOutputs.contains(output.name);
        });
        auto implementation = std::make_shared<ScriptedTorchModel>(
            [this, name](const ml::TensorViewMap& inputs) { return run(name, inputs); });
        return scriptedModel(name, std::move(description), std::move(implementation));
    }

    static std::vector<std::int64_t> stateShape() { return {1, 1, hidden}; }

    static std::vector<ml::MLFeatureDescription> decoderInputs() {
        return {feature("token", F::int32, {1, 1}), feature("token_length", F::int32, {1}),
                feature("h_in", F::float32, stateShape()),
                feature("c_in", F::float32, stateShape())};
    }

    static ml::MLModelDescription fusedDescription(const std::string& frameInput,
                                                   bool argmax = false) {
        std::vector<ml::MLFeatureDescription> inputs = decoderInputs();
        inputs.push_back(frameInput == "encoder_proj"
                             ? feature(frameInput, F::float32, {1, 1, projectionWidth})
                             : feature(frameInput, F::float32, {1, encoderDim, 1}));
        return {std::move(inputs),
                {argmax ? feature("token_id", F::int32, {1})
                        : feature("logits", F::float32, {1, 1, 1, blank + 1}),
                 feature("h_out", F::float32, stateShape()),
                 feature("c_out", F::float32, stateShape())},
                {}};
    }

    static ml::MLModelDescription decoderDescription() {
        return {decoderInputs(),
                {feature("decoder_out", F::float32, {1, hidden, 2}),
                 feature("h_out", F::float32, stateShape()),
                 feature("c_out", F::float32, stateShape())},
                {}};
    }

    static ml::MLModelDescription jointDescription() {
        return {{feature("encoder", F::float32, {1, encoderDim, 1}),
                 feature("decoder", F::float32, {1, hidden, 1})},
                {feature("logits", F::float32, {1, 1, 1, blank + 1})},
                {}};
    }

    std::int64_t nextAnswer() {
        std::int64_t answer = blank;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer < 0) {
            throw std::runtime_error("scripted decode failure");
        }
        return answer;
    }

    static ml::TensorBuffer shifted(const ml::TensorView& view, float step) {
        std::vector<float> values = floatsOf(view);
        for (float& value : values) {
            value += step;
        }
        return buffer<float>(view.shape, values);
    }

    ml::TensorBufferMap run(const std::string& name, const ml::TensorViewMap& inputs) {
        if (beforeCall) {
            beforeCall(calls.size());
        }
        DecodeCall call{name, 0, 0, std::numeric_limits<float>::quiet_NaN(), nullptr};
        if (inputs.contains("token")) {
            call.token = floatsOf(inputs.at("token")).at(0);
            call.hidden = floatsOf(inputs.at("h_in")).at(0);
            call.tokenMemory = inputs.at("token").data;
        }
        for (const char* frameInput : {"encoder", "encoder_proj"}) {
            if (inputs.contains(frameInput)) {
                call.frame = floatsOf(inputs.at(frameInput)).at(0);
            }
        }
        if (name == "joint") {
            // The prediction network's output it was handed: the token.
            call.token = floatsOf(inputs.at("decoder")).at(0);
        }
        calls.push_back(call);

        ml::TensorBufferMap outputs;
        if (name == "decoder") {
            outputs.emplace(
                "decoder_out",
                buffer<float>({1, hidden, 2}, std::vector<float>(2 * hidden, call.token)));
        } else {
            const std::int64_t answer = nextAnswer();
            if (name == "decoder_joint_argmax") {
                outputs.emplace("token_id",
                                buffer<std::int32_t>({1}, {static_cast<std::int32_t>(answer)}));
            } else {
                std::vector<float> logits(static_cast<std::size_t>(blank + 1), -1);
                logits.at(static_cast<std::size_t>(answer)) = 5;
                outputs.emplace("logits", buffer<float>({1, 1, 1, blank + 1}, logits));
            }
        }
        if (name != "joint") {
            outputs.emplace("h_out", shifted(inputs.at("h_in"), 1));
            outputs.emplace("c_out", shifted(inputs.at("c_in"), 2));
        }
        return outputs;
    }
};

} // namespace kestrune::test
