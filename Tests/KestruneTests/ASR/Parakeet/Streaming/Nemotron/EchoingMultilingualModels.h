#pragma once

// A scripted multilingual model set whose transcript follows the audio, for
// driving whole streams. The preprocessor's mel repeats the chunk's first
// sample v; the encoder's two frames hold v + c, c being the context it
// carries (one more for every chunk of the stream before); the fused decoder
// and joint emits the token (v + c) mod 9 once per chunk, so every word of
// the text tells which context its chunk met. The encoder is stateless (c is
// the first element of its time cache, which grows by 1 per chunk) or
// stateful (c is its state tensor "context", counted up in place, and its
// "cache_channel_out" is a 42 that must not be read back). Every model run
// first passes a gate on which a test can hold one call.

#include "ASR/Parakeet/Streaming/ScriptedNemotronModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/SharedNemotronMultilingualModels.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrune::test {

// Holds one model call until the test lets it go.
class ModelCallGate {
public:
    // The call `index` calls from now (0: the next one) waits until release().
    void holdCall(int index) {
        const std::lock_guard lock(mutex_);
        heldCall_ = calls_ + index;
        holding_ = false;
        released_ = false;
    }

    // Every model run passes here first.
    void pass() {
        std::unique_lock lock(mutex_);
        const int call = calls_++;
        if (heldCall_ != call) {
            return;
        }
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        heldCall_.reset();
    }

    // Whether the held call has come and waits; false after ten seconds.
    bool awaitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_; });
    }

    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    int calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::optional<int> heldCall_;
    bool holding_ = false;
    bool released_ = false;
};

// One encoder run as the script saw it.
struct EchoEncoderRun {
    float chunk = 0;
    float context = 0;
    float cacheLen = 0;
    std::thread::id thread;
};

class EchoingMultilingualModels {
public:
    static constexpr std::int64_t chunkSamples = 640;
    static constexpr std::int64_t blank = 9;

    explicit EchoingMultilingualModels(bool statefulEncoder) : statefulEncoder_(statefulEncoder) {}

    EchoingMultilingualModels(const EchoingMultilingualModels&) = delete;
    EchoingMultilingualModels& operator=(const EchoingMultilingualModels&) = delete;

    // Chunks of 640 samples, each holding one of the values throughout.
    static std::vector<float> audio(std::initializer_list<float> chunkValues) {
        std::vector<float> samples;
        for (const float value : chunkValues) {
            samples.insert(samples.end(), chunkSamples, value);
        }
        return samples;
    }

    // A set of the models, with 40 ms chunks and the words null to sechs
    // as tokens 0 to 6, the tags <de> and <fr> as 7 and 8, the blank 9.
    SharedNemotronMultilingualModels set() {
        SharedNemotronMultilingualModels::Models models{
            preprocessor(), statefulEncoder_ ? statefulEncoder() : statelessEncoder()};
        models.decoderJoint = decoderJoint();
        return SharedNemotronMultilingualModels(std::move(models), config(), tokenizer(), {});
    }

    ModelCallGate& gate() { return gate_; }

    std::vector<EchoEncoderRun> encoderRuns() const {
        const std::lock_guard lock(mutex_);
        return encoderRuns_;
    }

private:
    using F = ml::MLMultiArrayDataType;

    static NemotronMultilingualStreamingConfig config() {
        NemotronMultilingualStreamingConfig config;
        config.melFeatures = 2;
        config.chunkMelFrames = 4;
        config.chunkMs = 40;
        config.preEncodeCache = 2;
        config.totalMelFrames = 6;
        config.vocabSize = blank + 1;
        config.blankIdx = blank;
        config.encoderDim = 2;
        config.decoderHidden = 3;
        config.decoderLayers = 1;
        config.cacheChannelShape = {1, 1, 2, 2};
        config.cacheTimeShape = {1, 1, 2, 1};
        config.numPrompts = 4;
        config.defaultPromptId = 3;
        config.promptDictionary = {{"de", 1}, {"fr", 2}};
        config.langTagTokenIds = {7, 8};
        return config;
    }

    static std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer() {
        const std::filesystem::path folder = temporaryTestFolder("echo-vocabulary");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tokenizer.json", std::ios::binary | std::ios::trunc)
            << R"({"0": "▁null", "1": "▁eins", "2": "▁zwei", "3": "▁drei", "4": "▁vier",
                  "5": "▁fünf", "6": "▁sechs", "7": "<de>", "8": "<fr>"})";
        auto tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(
            folder / "tokenizer.json", config().langTagTokenIds);
        std::filesystem::remove_all(folder);
        return tokenizer;
    }

    ml::MLModel preprocessor() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            gate_.pass();
            const float value = floatsOf(inputs.at("audio")).at(0);
            ml::TensorBufferMap outputs;
            outputs.emplace("mel", buffer<float>({1, 2, 4}, std::vector<float>(8, value)));
            return outputs;
        };
        return scriptedModel("preprocessor",
                             {{feature("audio", F::float32, {1, chunkSamples}),
                               feature("audio_length", F::int32, {1})},
                              {feature("mel", F::float32, {1, 2, 4})},
                              {}},
                             std::make_shared<ScriptedTorchModel>(script));
    }

    // The encoder's answer for the chunk of `inputs` met with `context`.
    ml::TensorBufferMap encode(const ml::TensorViewMap& inputs, float context) {
        // The chunk's first column, after the two carried mel frames.
        const float chunk = floatsOf(inputs.at("mel")).at(2);
        const float cacheLen = floatsOf(inputs.at("cache_len")).at(0);
        {
            const std::lock_guard lock(mutex_);
            encoderRuns_.push_back({chunk, context, cacheLen, std::this_thread::get_id()});
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("encoded",
                        buffer<float>({1, 2, 2}, std::vector<float>(4, chunk + context)));
        outputs.emplace("cache_len_out",
                        buffer<std::int32_t>({1}, {static_cast<std::int32_t>(cacheLen) + 1}));
        return outputs;
    }

    static std::vector<ml::MLFeatureDescription> encoderOutputs() {
        return {feature("encoded", F::float32, {1, 2, 2}),
                feature("cache_channel_out", F::float32, {1, 1, 2, 2}),
                feature("cache_len_out", F::int32, {1})};
    }

    ml::MLModel statelessEncoder() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            gate_.pass();
            const auto grown = [&inputs](const char* name, std::vector<std::int64_t> shape) {
                std::vector<float> values = floatsOf(inputs.at(name));
                for (float& value : values) {
                    value += 1;
                }
                return buffer<float>(std::move(shape), values);
            };
            ml::TensorBufferMap outputs = encode(inputs, floatsOf(inputs.at("cache_time")).at(0));
            outputs.emplace("cache_channel_out", grown("cache_channel", {1, 1, 2, 2}));
            outputs.emplace("cache_time_out", grown("cache_time", {1, 1, 2, 1}));
            return outputs;
        };
        std::vector<ml::MLFeatureDescription> outputs = encoderOutputs();
        outputs.push_back(feature("cache_time_out", F::float32, {1, 1, 2, 1}));
        return scriptedModel(
            "encoder",
            {{feature("mel", F::float32, {1, 2, 6}), feature("mel_length", F::int32, {1}),
              feature("cache_channel", F::float32, {1, 1, 2, 2}),
              feature("cache_time", F::float32, {1, 1, 2, 1}), feature("cache_len", F::int32, {1}),
              feature("prompt_id", F::int32, {1})},
             std::move(outputs),
             {}},
            std::make_shared<ScriptedTorchModel>(script));
    }

    ml::MLModel statefulEncoder() {
        auto script = [this](const ml::TensorViewMap& inputs, const ml::TensorTargetMap& state) {
            gate_.pass();
            float& context = *static_cast<float*>(state.at("context").data);
            ml::TensorBufferMap outputs = encode(inputs, context);
            context += 1;
            outputs.emplace("cache_channel_out", buffer<float>({1, 1, 2, 2}, {42, 42, 42, 42}));
            return outputs;
        };
        ml::MLModelDescription description{
            {feature("mel", F::float32, {1, 2, 6}), feature("mel_length", F::int32, {1}),
             feature("cache_len", F::int32, {1}), feature("prompt_id", F::int32, {1})},
            encoderOutputs(),
            {}};
        description.states = {feature("context", F::float32, {1})};
        return scriptedModel("encoder", std::move(description),
                             std::make_shared<ScriptedTorchModel>(
                                 ScriptedTorchModel::StateScript(std::move(script))));
    }

    ml::MLModel decoderJoint() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            gate_.pass();
            const auto token = static_cast<std::int64_t>(floatsOf(inputs.at("token")).at(0));
            const auto frame =
                static_cast<std::int64_t>(std::lround(floatsOf(inputs.at("encoder")).at(0)));
            const std::int64_t named = ((frame % blank) + blank) % blank;
            std::vector<float> logits(blank + 1, -1);
            logits.at(static_cast<std::size_t>(token == named ? blank : named)) = 5;
            const auto shifted = [&inputs](const char* name, float step) {
                std::vector<float> values = floatsOf(inputs.at(name));
                for (float& value : values) {
                    value += step;
                }
                return buffer<float>({1, 1, 3}, values);
            };
            ml::TensorBufferMap outputs;
            outputs.emplace("logits", buffer<float>({1, 1, 1, blank + 1}, logits));
            outputs.emplace("h_out", shifted("h_in", 1));
            outputs.emplace("c_out", shifted("c_in", 2));
            return outputs;
        };
        return scriptedModel(
            "decoder_joint",
            {{feature("token", F::int32, {1, 1}), feature("token_length", F::int32, {1}),
              feature("h_in", F::float32, {1, 1, 3}), feature("c_in", F::float32, {1, 1, 3}),
              feature("encoder", F::float32, {1, 2, 1})},
             {feature("logits", F::float32, {1, 1, 1, blank + 1}),
              feature("h_out", F::float32, {1, 1, 3}), feature("c_out", F::float32, {1, 1, 3})},
             {}},
            std::make_shared<ScriptedTorchModel>(script));
    }

    const bool statefulEncoder_;
    ModelCallGate gate_;
    mutable std::mutex mutex_;
    std::vector<EchoEncoderRun> encoderRuns_;
};

} // namespace kestrune::test
