/*
 * Stands in for the networks of the streaming manager with functions that return easily recognized
 * numbers and record their inputs. A test fills a NemotronScript, hands it to
 * ScriptedNemotronModels, writes the model folder and passes loader() to the manager. During a run
 * the preprocessor and encoder mark their output with the chunk number, and the joint or fused
 * network takes its answers from the script's queue. Both sides share the script, so a test can
 * change answers and read the records between chunks.
 */
#pragma once

// The five Nemotron streaming models as scripted in-process models over a
// real model folder (metadata, vocabulary and the model folder names), for
// driving StreamingNemotronAsrManager chunk by chunk.

#include "Kestrune/ASR/Parakeet/Streaming/StreamingNemotronAsrManager.h"
#include "Kestrune/ML/Memory/StridedLayout.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::test {

// The values of a model input, read through its strides.
inline std::vector<float> floatsOf(const ml::TensorView& view) {
    const std::int64_t count = ml::elementCount(view.shape);
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index) {
        // The index counts elements in logical order and is translated to a memory offset, so
        // padded or transposed inputs are read correctly and come out without gaps.
        const std::int64_t offset = ml::stridedOffset(view.shape, view.strides, index);
        if (view.elementType == ml::TensorElementType::int32) {
            values.push_back(
                static_cast<float>(static_cast<const std::int32_t*>(view.data)[offset]));
        } else {
            values.push_back(static_cast<const float*>(view.data)[offset]);
        }
    }
    return values;
}

// A tiny geometry that keeps the relations of a real one: 6 total mel frames are 2 cached plus 4
// new ones, and 4 frames at 10 ms each make 40 ms. Tests that change one of these values have to
// adjust the ones that depend on it.
struct NemotronTestGeometry {
    std::int64_t melFeatures = 2;
    std::int64_t chunkMelFrames = 4;
    std::int64_t chunkMs = 40;
    std::int64_t preEncodeCache = 2;
    std::int64_t totalMelFrames = 6;
    // One past the last vocabulary id: writeFolder() writes tokens 0 to 3, so 4 is free for the
    // blank.
    std::int64_t blankIdx = 4;
    std::int64_t encoderDim = 2;
    std::int64_t decoderHidden = 3;
    std::int64_t decoderLayers = 1;
    std::vector<std::int64_t> cacheChannelShape{1, 1, 1, 2};
    std::vector<std::int64_t> cacheTimeShape{1, 1, 2, 1};

    // 160 samples per mel frame, so the default chunk has 640 samples, which is 40 ms at 16000 Hz.
    std::int64_t chunkSamples() const { return chunkMelFrames * 160; }

    std::string metadataJson() const {
        // A list made up of pairs that start with a string becomes a JSON object, and the shape
        // vectors become arrays.
        return nlohmann::json{
            {"sample_rate", 16000},
            {"mel_features", melFeatures},
            {"chunk_mel_frames", chunkMelFrames},
            {"chunk_ms", chunkMs},
            {"pre_encode_cache", preEncodeCache},
            {"total_mel_frames", totalMelFrames},
            {"vocab_size", blankIdx},
            {"blank_idx", blankIdx},
            {"encoder_dim", encoderDim},
            {"decoder_hidden", decoderHidden},
            {"decoder_layers", decoderLayers},
            {"cache_channel_shape", cacheChannelShape},
            {"cache_time_shape", cacheTimeShape},
        }
            .dump();
    }
};

// What the scripts answer and what they saw. The preprocessor's mel frame
// (f, t) of chunk k holds 1000 k + 10 f + t + 1; the encoder's frame t of
// chunk k holds 100 k + t in every row; the prediction network's output is
// the token everywhere and its states grow by 1 (h) and 2 (c) per step;
// each joint (or fused) step answers the next id of `answers`, a blank once
// they run out, and fails on an answer of -1.
struct NemotronScript {
    // Goes into the metadata when the folder is written and into the descriptions when the models
    // load, so it should be settled before both.
    NemotronTestGeometry geometry;
    // Frames the preprocessor returns for a chunk, and also the size its description announces.
    std::int64_t melFrames = 4;
    std::int64_t encoderFrames = 2;
    // An id too large for the logits gives no error; the scores then all stay at -1.
    std::deque<std::int64_t> answers;
    // Outputs left out of the models' descriptions, so the models lack them.
    std::set<std::string> omittedOutputs;
    // Shapes the scripts return instead of the regular ones.
    std::optional<std::vector<std::int64_t>> melShape;
    // Like melShape, it needs at least one dimension, because the script takes the last one as the
    // number of frames. The model description keeps the regular shape, so an override produces
    // output that contradicts it.
    std::optional<std::vector<std::int64_t>> encodedShape;
    std::optional<std::vector<std::int64_t>> decoderOutShape;
    // Can be made smaller than the vocabulary, in which case an answer beyond its end is not
    // marked.
    std::optional<std::vector<std::int64_t>> logitsShape;

    // Seen by the scripts, call by call.
    std::vector<std::vector<float>> audio;
    // The encoder's mel input for each chunk, cached frames included.
    std::vector<std::vector<float>> melWindows;
    std::vector<float> melLengths;
    // Caches are recorded as they arrive, before the script adds 1, so a later entry shows whether
    // the previous output was fed back.
    std::vector<std::vector<float>> cacheChannels;
    std::vector<std::vector<float>> cacheTimes;
    std::vector<float> cacheLens;
    // The token and first h value of each prediction step (fused or not).
    std::vector<float> stepTokens;
    std::vector<float> stepHidden;
    // The encoder frame value of each joint step.
    std::vector<float> stepFrames;
    // Advanced by the encoder and merely read by the preprocessor, so both use the same number as
    // long as they run in turn for a chunk.
    int chunks = 0;
};

// Owns the scripted networks and hands them out by folder name. The network functions and the
// loader capture this object, so it must stay in place and outlive the manager that uses them.
class ScriptedNemotronModels {
public:
    explicit ScriptedNemotronModels(std::shared_ptr<NemotronScript> script, bool fused = false)
        : script_(std::move(script)), fused_(fused) {}

    // A model folder with metadata, vocabulary and the model folders
    // (empty: the loader below supplies the models).
    std::filesystem::path writeFolder(bool withMetadata = true) const {
        const std::filesystem::path folder = temporaryTestFolder("nemotron");
        // Clears what an earlier call may have left, such as a decoder_joint folder or a metadata
        // file that this call is meant to leave out.
        std::filesystem::remove_all(folder);
        for (const char* model : {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc",
                                  "decoder.mlmodelc", "joint.mlmodelc"}) {
            std::filesystem::create_directories(folder / model);
        }
        // The folder's presence on disk is the one thing the fused flag controls; the loader would
        // supply the fused network whenever it is asked for.
        if (fused_) {
            std::filesystem::create_directories(folder / "decoder_joint.mlmodelc");
        }
        if (withMetadata) {
            std::ofstream(folder / "metadata.json") << script_->geometry.metadataJson();
        }
        std::ofstream(folder / "tokenizer.json") << R"({"0": "▁a", "1": "b", "2": "▁c", "3": "d"})";
        return folder;
    }

    StreamingNemotronAsrManager::ModelLoader loader() {
        return [this](const std::filesystem::path& folder, const ml::MLModelConfiguration&) {
            // Just the last path component is compared, so encoder/encoder_int8.mlmodelc arrives
            // here as encoder_int8.mlmodelc.
            const std::string name = folder.filename().string();
            // Noted before the name is looked at, so the list gives the order of the load
            // requests.
            loaded.push_back(name);
            if (name == "preprocessor.mlmodelc") {
                return model(name, preprocessor, preprocessorDescription());
            }
            if (name == "encoder_int8.mlmodelc") {
                return model(name, encoder, encoderDescription());
            }
            if (name == "decoder.mlmodelc") {
                return model(name, decoder, decoderDescription());
            }
            if (name == "joint.mlmodelc") {
                return model(name, joint, jointDescription(false));
            }
            // Any name not matched above gets the fused network, not an error.
            return model(name, decoderJoint, jointDescription(true));
        };
    }

    std::vector<std::string> loaded;
    // These members are initialized before script_, which is declared further down. That works
    // because the lambdas read script_ when a network runs, not when they are created.
    std::shared_ptr<ScriptedTorchModel> preprocessor = std::make_shared<ScriptedTorchModel>(
        [this](const ml::TensorViewMap& inputs) { return runPreprocessor(inputs); });
    std::shared_ptr<ScriptedTorchModel> encoder = std::make_shared<ScriptedTorchModel>(
        [this](const ml::TensorViewMap& inputs) { return runEncoder(inputs); });
    std::shared_ptr<ScriptedTorchModel> decoder = std::make_shared<ScriptedTorchModel>(
        [this](const ml::TensorViewMap& inputs) { return runDecoder(inputs, false); });
    std::shared_ptr<ScriptedTorchModel> joint = std::make_shared<ScriptedTorchModel>(
        [this](const ml::TensorViewMap& inputs) { return runJoint(inputs, false); });
    // Shares its function with the joint network; the flag adds the token and state handling.
    std::shared_ptr<ScriptedTorchModel> decoderJoint = std::make_shared<ScriptedTorchModel>(
        [this](const ml::TensorViewMap& inputs) { return runJoint(inputs, true); });

private:
    using F = ml::MLMultiArrayDataType;

    ml::MLModel model(const std::string& name, std::shared_ptr<ScriptedTorchModel> implementation,
                      ml::MLModelDescription description) const {
        // The description is this call's own copy, so removing outputs does not affect other
        // models. The script still returns the omitted output.
        std::erase_if(description.outputs, [this](const ml::MLFeatureDescription& output) {
            return script_->omittedOutputs.contains(output.name);
        });
        return scriptedModel(name, std::move(description), std::move(implementation));
    }

    const NemotronTestGeometry& geometry() const { return script_->geometry; }
    std::vector<std::int64_t> stateShape() const {
        return {geometry().decoderLayers, 1, geometry().decoderHidden};
    }

    // The mel size comes from melFrames at load time; a melShape override is not reflected here.
    ml::MLModelDescription preprocessorDescription() const {
        return {{feature("audio", F::float32, {1, geometry().chunkSamples()}),
                 feature("audio_length", F::int32, {1})},
                {feature("mel", F::float32, {1, geometry().melFeatures, script_->melFrames})},
                {}};
    }
    ml::MLModelDescription encoderDescription() const {
        const NemotronTestGeometry& g = geometry();
        // The encoder takes totalMelFrames, 6 by default, while the preprocessor delivers 4. The 2
        // frames in front have to come from the manager's cache.
        return {{feature("mel", F::float32, {1, g.melFeatures, g.totalMelFrames}),
                 feature("mel_length", F::int32, {1}),
                 feature("cache_channel", F::float32, g.cacheChannelShape),
                 feature("cache_time", F::float32, g.cacheTimeShape),
                 feature("cache_len", F::int32, {1})},
                {feature("encoded", F::float32, {1, g.encoderDim, script_->encoderFrames}),
                 feature("cache_channel_out", F::float32, g.cacheChannelShape),
                 feature("cache_time_out", F::float32, g.cacheTimeShape),
                 feature("cache_len_out", F::int32, {1})},
                {}};
    }
    ml::MLModelDescription decoderDescription() const {
        return {{feature("token", F::int32, {1, 1}), feature("token_length", F::int32, {1}),
                 feature("h_in", F::float32, stateShape()),
                 feature("c_in", F::float32, stateShape())},
                {feature("decoder_out", F::float32, {1, geometry().decoderHidden, 1}),
                 feature("h_out", F::float32, stateShape()),
                 feature("c_out", F::float32, stateShape())},
                {}};
    }
    ml::MLModelDescription jointDescription(bool fused) const {
        ml::MLModelDescription description;
        description.inputs.push_back(feature("encoder", F::float32, {1, geometry().encoderDim, 1}));
        description.outputs.push_back(
            feature("logits", F::float32, {1, 1, 1, geometry().blankIdx + 1}));
        if (fused) {
            // The loop binds to a member of the temporary description, which keeps the whole
            // temporary alive until the loop ends. The fused network thus takes the same token and
            // state inputs as the prediction network.
            for (ml::MLFeatureDescription input : decoderDescription().inputs) {
                description.inputs.push_back(std::move(input));
            }
            description.outputs.push_back(feature("h_out", F::float32, stateShape()));
            description.outputs.push_back(feature("c_out", F::float32, stateShape()));
        } else {
            // Without fusion, the prediction network's output comes in as a separate input named
            // "decoder".
            description.inputs.push_back(
                feature("decoder", F::float32, {1, geometry().decoderHidden, 1}));
        }
        return description;
    }

    ml::TensorBufferMap runPreprocessor(const ml::TensorViewMap& inputs) const {
        script_->audio.push_back(floatsOf(inputs.at("audio")));
        // Read without advancing it; the encoder run that follows does that.
        const std::int64_t chunk = script_->chunks;
        const std::vector<std::int64_t> shape = script_->melShape.value_or(
            std::vector<std::int64_t>{1, geometry().melFeatures, script_->melFrames});
        ml::TensorBuffer mel(ml::TensorElementType::float32, shape);
        auto values = mel.values<float>();
        const std::int64_t frames = shape.back();
        for (std::int64_t index = 0; index < mel.elementCount(); ++index) {
            // With 4 frames, index 6 is row 1 and frame 2, which holds 1013 in chunk 1. The added
            // 1 keeps the very first value apart from zero padding.
            const std::int64_t f = index / frames;
            const std::int64_t t = index % frames;
            values[static_cast<std::size_t>(index)] =
                static_cast<float>(1000 * chunk + 10 * f + t + 1);
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("mel", std::move(mel));
        return outputs;
    }

    // Adds the given step, which is 1 unless the caller passes another, and keeps the shape and
    // element type. Callers return the result as the next state or cache.
    static ml::TensorBuffer plusOne(const ml::TensorView& view, float step = 1) {
        std::vector<float> values = floatsOf(view);
        for (float& value : values) {
            value += step;
        }
        if (view.elementType == ml::TensorElementType::int32) {
            // The values passed through float, so the integers are restored here; cache_len takes
            // this path.
            std::vector<std::int32_t> integers(values.begin(), values.end());
            return buffer<std::int32_t>(view.shape, integers);
        }
        return buffer<float>(view.shape, values);
    }

    ml::TensorBufferMap runEncoder(const ml::TensorViewMap& inputs) const {
        script_->melWindows.push_back(floatsOf(inputs.at("mel")));
        script_->melLengths.push_back(floatsOf(inputs.at("mel_length")).at(0));
        script_->cacheChannels.push_back(floatsOf(inputs.at("cache_channel")));
        script_->cacheTimes.push_back(floatsOf(inputs.at("cache_time")));
        script_->cacheLens.push_back(floatsOf(inputs.at("cache_len")).at(0));
        // Uses the current number and moves on to the next, so the next preprocessor run already
        // belongs to the following chunk.
        const std::int64_t chunk = script_->chunks++;
        const std::vector<std::int64_t> shape = script_->encodedShape.value_or(
            std::vector<std::int64_t>{1, geometry().encoderDim, script_->encoderFrames});
        ml::TensorBuffer encoded(ml::TensorElementType::float32, shape);
        auto values = encoded.values<float>();
        const std::int64_t frames = shape.back();
        for (std::int64_t index = 0; index < encoded.elementCount(); ++index) {
            values[static_cast<std::size_t>(index)] =
                static_cast<float>(100 * chunk + index % frames);
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("encoded", std::move(encoded));
        outputs.emplace("cache_channel_out", plusOne(inputs.at("cache_channel")));
        outputs.emplace("cache_time_out", plusOne(inputs.at("cache_time")));
        outputs.emplace("cache_len_out", plusOne(inputs.at("cache_len")));
        return outputs;
    }

    // Notes the last token and state going into a step. A repeated pair in the records means that
    // the step before did not change them.
    void recordStep(const ml::TensorViewMap& inputs) const {
        script_->stepTokens.push_back(floatsOf(inputs.at("token")).at(0));
        script_->stepHidden.push_back(floatsOf(inputs.at("h_in")).at(0));
    }

    ml::TensorBufferMap runDecoder(const ml::TensorViewMap& inputs, bool) const {
        recordStep(inputs);
        const float token = floatsOf(inputs.at("token")).at(0);
        const std::vector<std::int64_t> shape = script_->decoderOutShape.value_or(
            std::vector<std::int64_t>{1, geometry().decoderHidden, 1});
        ml::TensorBuffer output(ml::TensorElementType::float32, shape);
        for (float& value : output.values<float>()) {
            value = token;
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("decoder_out", std::move(output));
        outputs.emplace("h_out", plusOne(inputs.at("h_in")));
        outputs.emplace("c_out", plusOne(inputs.at("c_in"), 2));
        return outputs;
    }

    ml::TensorBufferMap runJoint(const ml::TensorViewMap& inputs, bool fused) const {
        if (fused) {
            recordStep(inputs);
        }
        // Names chunk and frame in one number, so 101 means frame 1 of chunk 1. It is recorded
        // before a scripted failure, so a failing step is listed too.
        script_->stepFrames.push_back(floatsOf(inputs.at("encoder")).at(0));
        std::int64_t answer = geometry().blankIdx;
        if (!script_->answers.empty()) {
            answer = script_->answers.front();
            script_->answers.pop_front();
        }
        // The negative answer has already left the queue, so a retry goes on with the one behind
        // it.
        if (answer < 0) {
            throw std::runtime_error("scripted joint failure");
        }
        const std::vector<std::int64_t> shape = script_->logitsShape.value_or(
            std::vector<std::int64_t>{1, 1, 1, geometry().blankIdx + 1});
        ml::TensorBuffer logits(ml::TensorElementType::float32, shape);
        auto values = logits.values<float>();
        for (float& value : values) {
            // With all other scores at -1, the 5 written below makes the answer the clear maximum.
            value = -1;
        }
        if (answer < logits.elementCount()) {
            values[static_cast<std::size_t>(answer)] = 5;
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("logits", std::move(logits));
        if (fused) {
            // States grow for blank answers as well; whether to keep them is up to the manager,
            // and stepHidden shows what it decided.
            outputs.emplace("h_out", plusOne(inputs.at("h_in")));
            outputs.emplace("c_out", plusOne(inputs.at("c_in"), 2));
        }
        return outputs;
    }

    // The run functions are const but still write their records, because constness covers the
    // pointer and not the script it points to.
    std::shared_ptr<NemotronScript> script_;
    bool fused_;
};

} // namespace kestrune::test
