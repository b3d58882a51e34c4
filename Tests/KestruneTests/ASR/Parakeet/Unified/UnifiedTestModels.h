/*
 * Builds the preprocessor, encoder, decoder and joint of a transducer from C++ lambdas, so that a
 * test can predict the exact tokens for given audio. Audio passes through the preprocessor and
 * encoder as one value per frame; the joint then combines a single encoder frame with the decoder
 * output to choose a token or blank. The preprocessor and joint lambdas hold the same shared state
 * as the object that made them, which lets a test read recorded calls or change failures after the
 * models were handed over.
 */
#pragma once

// In-process Parakeet Unified models whose tokens tell where they came from.
//
// Feed them a ramp (sample i holds i / 1280, see rampSamples): the
// preprocessor reads one sample per 1280, so every encoder frame holds its
// global frame number, and "encoder_length" counts the frames the real
// samples reach. The joint emits tokensAt(frame) tokens on a frame, with ids
// frame * 4 + k for the k-th, and as probability the number of tokens the
// prediction network consumed so far divided by 1000, so the decoder state
// carried across calls shows in the emissions. Every preprocessor call is
// recorded with its first frame and "audio_length".

#include "Kestrune/ASR/Parakeet/Unified/UnifiedConfig.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

// Copies are shallow: they share one set of options and one call list through shared_. That is
// also why clearCalls() and setFailingStartFrames() can be const.
class UnifiedTestModels {
public:
    // Width of the decoder state tensors {2, 1, hidden}. A recognizer run with these models needs
    // the same value as its decoderHidden, which config() sets.
    static constexpr std::int64_t hidden = 4;

    // One preprocessor run. The defaulted equality lets a test compare whole call lists.
    struct WindowCall {
        std::int64_t startFrame = 0;
        std::int64_t audioLength = 0;
        friend bool operator==(const WindowCall&, const WindowCall&) = default;
    };

    struct Options {
        // Samples the preprocessor takes: windowSamples of the streaming
        // form, 240000 for the offline form.
        std::int64_t inputSamples = 122880;
        // The count must stay within 0 to 4. A fifth token on frame 5 would get id 24, which
        // already belongs to frame 6, and the joint could no longer tell from the last id how far
        // the frame has got.
        std::function<int(std::int64_t frame)> tokensAt = [](std::int64_t) {
            return 1;
        };
        // Turning this or withTokenId off removes the output from both the model description and
        // the result, so the two stay in step.
        bool withTokenProb = true;
        // Windows whose first sample holds one of these frames fail.
        std::set<std::int64_t> failingStartFrames;
        // The joint fails at this frame.
        std::optional<std::int64_t> failingJointFrame;
        bool withTokenId = true;
    };

    // The configuration of the catalogue with a small prediction network.
    static UnifiedConfig config() {
        UnifiedConfig config = UnifiedConfig::catalogue();
        config.decoderHidden = hidden;
        return config;
    }

    // `from` lets a test feed a stream in pieces: rampSamples(16640, 33280) goes on with the value
    // 26 where the first 33280 samples ended at 25. The integer division keeps the value constant
    // over 1280 samples.
    static std::vector<float> rampSamples(std::int64_t count, std::int64_t from = 0) {
        std::vector<float> samples;
        for (std::int64_t index = from; index < from + count; ++index) {
            samples.push_back(static_cast<float>(index / 1280));
        }
        return samples;
    }

    // Ids reach 1024, the default blank, at frame 256, so ramps have to stay below that frame to
    // give distinguishable tokens.
    static std::int64_t tokenId(std::int64_t frame, std::int64_t k) { return frame * 4 + k; }

    // A "vocab.json" with "▁t<id>" for ids 0 ..< 1024.
    static void writeVocabulary(const std::filesystem::path& file) {
        std::ofstream out(file);
        out << "{";
        for (int id = 0; id < 1024; ++id) {
            out << (id == 0 ? "" : ",") << "\"" << id << "\":\"\u2581t" << id << "\"";
        }
        out << "}";
    }

    UnifiedTestModels() : UnifiedTestModels(Options()) {}
    // Models with the default options as `change` leaves them.
    static UnifiedTestModels with(const std::function<void(Options&)>& change) {
        Options options;
        change(options);
        return UnifiedTestModels(std::move(options));
    }
    explicit UnifiedTestModels(Options options) : shared_(std::make_shared<Shared>()) {
        shared_->options = std::move(options);
    }

    // Rounds up, so a partial frame at the end counts: 122880 samples give 96 frames, and 240000
    // give 188 rather than 187.5.
    std::int64_t frames() const { return (shared_->options.inputSamples + 1279) / 1280; }

    ml::MLModel preprocessor() const {
        using ml::MLMultiArrayDataType;
        const std::int64_t n = shared_->options.inputSamples;
        const std::int64_t t = frames();
        // The lambda owns a reference to the state, so the model stays usable after this object is
        // gone. The sizes n and t are copied and therefore fixed when the model is built.
        auto shared = shared_;
        return scriptedModel(
            "parakeet_unified_preprocessor.mlmodelc",
            {{feature("audio_signal", MLMultiArrayDataType::float32, {1, n}),
              feature("audio_length", MLMultiArrayDataType::int32, {1})},
             {feature("mel", MLMultiArrayDataType::float32, {1, 1, t}),
              feature("mel_length", MLMultiArrayDataType::int32, {1})},
             {}},
            std::make_shared<ScriptedTorchModel>([shared, n, t](const ml::TensorViewMap& inputs) {
                const auto* audio = static_cast<const float*>(inputs.at("audio_signal").data);
                const std::int32_t length =
                    *static_cast<const std::int32_t*>(inputs.at("audio_length").data);
                // On a ramp the first sample is the global frame number of the window: one that
                // starts at sample 17920 holds 14 here.
                const auto startFrame = static_cast<std::int64_t>(audio[0]);
                // Recorded before the failure check, so a window that fails still appears in
                // windowCalls().
                shared->calls.push_back({startFrame, length});
                if (shared->options.failingStartFrames.contains(startFrame)) {
                    throw std::runtime_error("window failed");
                }
                std::vector<float> mel;
                for (std::int64_t frame = 0; frame < t; ++frame) {
                    mel.push_back(frame * 1280 < n ? audio[frame * 1280] : 0.0F);
                }
                ml::TensorBufferMap result;
                result.emplace("mel", buffer<float>({1, 1, t}, mel));
                // Passes on the length in samples, not in frames; the encoder does the conversion.
                result.emplace("mel_length", buffer<std::int32_t>({1}, {length}));
                return result;
            }));
    }

    // The name is a parameter because the encoder file differs by form and precision, while the
    // behaviour is the same. The frames pass through unchanged.
    ml::MLModel encoder(const std::string& name) const {
        using ml::MLMultiArrayDataType;
        const std::int64_t t = frames();
        return scriptedModel(
            name,
            {{feature("mel", MLMultiArrayDataType::float32, {1, 1, t}),
              feature("mel_length", MLMultiArrayDataType::int32, {1})},
             {feature("encoder", MLMultiArrayDataType::float32, {1, 1, t}),
              feature("encoder_length", MLMultiArrayDataType::int32, {1})},
             {}},
            std::make_shared<ScriptedTorchModel>([t](const ml::TensorViewMap& inputs) {
                const auto* mel = static_cast<const float*>(inputs.at("mel").data);
                const std::int32_t length =
                    *static_cast<const std::int32_t*>(inputs.at("mel_length").data);
                std::vector<float> frames(mel, mel + t);
                ml::TensorBufferMap result;
                result.emplace("encoder", buffer<float>({1, 1, t}, frames));
                // Rounds up like frames(): 5000 real samples reach into 4 frames. Frames past this
                // length come from padding.
                result.emplace("encoder_length",
                               buffer<std::int32_t>({1}, {(length + 1279) / 1280}));
                return result;
            }));
    }

    // Decoder output [consumed token, tokens consumed before]; h counts.
    ml::MLModel decoder() const {
        using ml::MLMultiArrayDataType;
        const auto f32 = MLMultiArrayDataType::float32;
        return scriptedModel(
            "parakeet_unified_decoder.mlmodelc",
            {{feature("targets", MLMultiArrayDataType::int32, {1, 1}),
              feature("target_length", MLMultiArrayDataType::int32, {1}),
              feature("h_in", f32, {2, 1, hidden}), feature("c_in", f32, {2, 1, hidden})},
             {feature("decoder", f32, {1, 2, 1}), feature("h_out", f32, {2, 1, hidden}),
              feature("c_out", f32, {2, 1, hidden})},
             {}},
            std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap& inputs) {
                const std::int32_t token =
                    *static_cast<const std::int32_t*>(inputs.at("targets").data);
                const auto* h = static_cast<const float*>(inputs.at("h_in").data);
                const auto* c = static_cast<const float*>(inputs.at("c_in").data);
                // Counting works only if the caller feeds h_out back as the next h_in. From a zero
                // state the calls report 0, 1, 2 and so on; a state that is reset or dropped
                // between windows shows as a count that starts again.
                std::vector<float> hOut(h, h + 2 * hidden);
                for (float& value : hOut) {
                    value += 1;
                }
                ml::TensorBufferMap result;
                // Uses the incoming h[0], not the raised hOut, so the token of this call is not
                // counted yet.
                result.emplace("decoder",
                               buffer<float>({1, 2, 1}, {static_cast<float>(token), h[0]}));
                result.emplace("h_out", buffer<float>({2, 1, hidden}, hOut));
                result.emplace(
                    "c_out", buffer<float>({2, 1, hidden}, std::vector<float>(c, c + 2 * hidden)));
                return result;
            }));
    }

    ml::MLModel jointDecision(std::int64_t blank = 1024) const {
        using ml::MLMultiArrayDataType;
        const auto f32 = MLMultiArrayDataType::float32;
        std::vector<ml::MLFeatureDescription> outputs;
        // Read when the model is built, whereas the lambda reads the options on every run.
        if (shared_->options.withTokenId) {
            outputs.push_back(feature("token_id", MLMultiArrayDataType::int32, {1, 1, 1}));
        }
        if (shared_->options.withTokenProb) {
            outputs.push_back(feature("token_prob", f32, {1, 1, 1}));
        }
        auto shared = shared_;
        return scriptedModel(
            "parakeet_unified_joint_decision_single_step.mlmodelc",
            {{feature("encoder_step", f32, {1, 1, 1}), feature("decoder_step", f32, {1, 2, 1})},
             outputs,
             {}},
            std::make_shared<ScriptedTorchModel>([shared, blank](const ml::TensorViewMap& inputs) {
                const Options& options = shared->options;
                const auto frame = static_cast<std::int64_t>(
                    *static_cast<const float*>(inputs.at("encoder_step").data));
                const auto* decoderStep = static_cast<const float*>(inputs.at("decoder_step").data);
                // An empty optional equals no frame, so by default nothing fails.
                if (options.failingJointFrame == frame) {
                    throw std::runtime_error("joint failed");
                }
                const auto last = static_cast<std::int64_t>(decoderStep[0]);
                // The joint keeps no state and works out its position from the last token. With
                // two tokens on frame 5, a last token from another frame gives k = 0 and id 20,
                // then 20 gives 21, and 21 gives k = 2, which is blank. On frame 6 the last token
                // 21 belongs to frame 5, so k starts at 0 again.
                const std::int64_t k = last != blank && last / 4 == frame ? last % 4 + 1 : 0;
                const std::int64_t id = k < options.tokensAt(frame) ? tokenId(frame, k) : blank;
                ml::TensorBufferMap result;
                if (options.withTokenId) {
                    result.emplace("token_id", buffer<std::int32_t>({1, 1, 1}, {std::int32_t(id)}));
                }
                if (options.withTokenProb) {
                    result.emplace("token_prob",
                                   buffer<float>({1, 1, 1}, {decoderStep[1] / 1000.0F}));
                }
                return result;
            }));
    }

    // Returns a copy, which later runs do not change.
    std::vector<WindowCall> windowCalls() const { return shared_->calls; }
    void clearCalls() const { shared_->calls.clear(); }
    // Takes effect on preprocessors already built, so a test can let a window fail and then
    // succeed on a retry with the same recognizer.
    void setFailingStartFrames(std::set<std::int64_t> frames) const {
        shared_->options.failingStartFrames = std::move(frames);
    }

private:
    // Held by shared_ptr so that the models and the test see the same options and calls.
    struct Shared {
        Options options;
        std::vector<WindowCall> calls;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace kestrune::test
