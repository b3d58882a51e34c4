#pragma once

// An in-process Parakeet model set whose tokens tell where they came from.
//
// Feed it a ramp (sample i holds i / 1280, see rampSamples): the front end
// reads the window's first sample, so every encoder frame holds its global
// frame number, and the joint network emits the token whose id is that
// number on every tenth frame (blank otherwise). Every front-end call is
// recorded with its window start and "audio_length", and every joint call
// with the frame it saw. A chosen window can fail, a window can block until
// a stop is requested, and the encoder can leave out "encoder_length".
// The spacing and confidence of the tokens can depend on the global frame
// the window starts at, so windows over the same audio can disagree.

#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ML/MLModel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

// The tokens of one window: one on every frame divisible by `every`.
struct EchoTokens {
    std::int64_t every = 10;
    float confidence = 0.9F;
};

struct FrameEchoOptions {
    AsrModelVersion version = AsrModelVersion::v3;
    // The window starting at this global frame fails in the front end.
    std::optional<std::int64_t> failingStartFrame;
    // Every front-end call waits until a stop is requested here.
    std::optional<std::stop_token> blockUntil;
    bool withEncoderLength = true;
    // Extra inputs the encoder declares.
    std::vector<std::string> extraEncoderInputs;
    // When set, every model call adds the nanoseconds it took, so a
    // measurement can tell the models' time from the recognizer's own.
    std::shared_ptr<std::atomic<std::int64_t>> modelNanoseconds;
    // The tokens of the window starting at a global frame; EchoTokens()
    // for every window when unset.
    std::function<EchoTokens(std::int64_t startFrame)> tokensForWindow;
};

class FrameEchoModels {
public:
    static constexpr std::int64_t frames = 188;
    static constexpr std::int64_t hidden = 1024;
    static constexpr std::int64_t window = 240000;

    struct WindowCall {
        // Global frame of the window's first sample, and "audio_length".
        std::int64_t startFrame = 0;
        std::int64_t audioLength = 0;

        friend auto operator<=>(const WindowCall&, const WindowCall&) = default;
    };

    using Options = FrameEchoOptions;

    FrameEchoModels() : FrameEchoModels(Options()) {}
    explicit FrameEchoModels(Options options) : shared_(std::make_shared<Shared>()) {
        shared_->options = std::move(options);
    }

    // Samples whose value is their global frame (index / 1280).
    static std::vector<float> rampSamples(std::int64_t count) {
        std::vector<float> samples(static_cast<std::size_t>(count));
        for (std::int64_t index = 0; index < count; ++index) {
            samples[std::size_t(index)] = float(index / 1280);
        }
        return samples;
    }

    // Token texts "▁f<id>" for ids 0 ... 399.
    static ParakeetVocabulary vocabulary() {
        ParakeetVocabulary texts;
        for (std::int64_t id = 0; id < 400; ++id) {
            texts.emplace(id, "\u2581f" + std::to_string(id));
        }
        return texts;
    }

    AsrModels models() const {
        using ml::MLMultiArrayDataType;
        const auto f32 = MLMultiArrayDataType::float32;
        const auto i32 = MLMultiArrayDataType::int32;
        const Options& options = shared_->options;
        const int blank = blankId(options.version);

        ml::MLModelDescription preprocessor{
            {{"audio_signal", f32, {1, window}}, {"audio_length", i32, {1}}},
            {{"mel", f32, {1, 1, frames}}, {"mel_length", i32, {1}}},
            {}};
        ml::MLModelDescription encoder{{{"mel", f32, {1, 1, frames}}, {"mel_length", i32, {1}}},
                                       {{"encoder", f32, {1, hidden, frames}}},
                                       {}};
        for (const std::string& name : options.extraEncoderInputs) {
            encoder.inputs.push_back({name, i32, {1}});
        }
        if (options.withEncoderLength) {
            encoder.outputs.push_back({"encoder_length", i32, {1}});
        }
        ml::MLModelDescription decoder{{{"targets", i32, {1, 1}},
                                        {"target_length", i32, {1}},
                                        {"h_in", f32, {2, 1, 640}},
                                        {"c_in", f32, {2, 1, 640}}},
                                       {{"decoder", f32, {1, 1, 640}},
                                        {"h_out", f32, {2, 1, 640}},
                                        {"c_out", f32, {2, 1, 640}}},
                                       {}};
        ml::MLModelDescription joint{
            {{"encoder_step", f32, {1, hidden, 1}}, {"decoder_step", f32, {1, 640, 1}}},
            {{"token_id", i32, {1, 1, 1}},
             {"token_prob", f32, {1, 1, 1}},
             {"duration", i32, {1, 1, 1}},
             {"top_k_ids", i32, {2}},
             {"top_k_logits", f32, {2}}},
            {}};

        const auto model = [](const std::string& name, ml::MLModelDescription description,
                              std::shared_ptr<const ml::TorchModel> implementation) {
            return ml::MLModel(name, std::move(description), {}, std::move(implementation));
        };
        return AsrModels(
            model("Encoder.mlmodelc", std::move(encoder), std::make_shared<Encoder>(shared_)),
            model("Preprocessor.mlmodelc", std::move(preprocessor),
                  std::make_shared<Preprocessor>(shared_)),
            model("Decoder.mlmodelc", std::move(decoder), std::make_shared<Decoder>(shared_)),
            model("JointDecisionv3.mlmodelc", std::move(joint),
                  std::make_shared<Joint>(shared_, blank)),
            std::nullopt, {}, vocabulary(), options.version);
    }

    std::vector<WindowCall> windowCalls() const {
        const std::lock_guard lock(shared_->mutex);
        std::vector<WindowCall> calls = shared_->windowCalls;
        std::ranges::sort(calls);
        return calls;
    }

    // The global frames the joint network saw.
    std::set<std::int64_t> jointFrames() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->jointFrames;
    }

    // Waits until `count` front-end calls have begun.
    void waitForWindowCalls(std::size_t count) const {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [&] { return shared_->windowCalls.size() >= count; });
    }

private:
    struct Shared {
        Options options;
        std::mutex mutex;
        std::condition_variable_any changed;
        std::vector<WindowCall> windowCalls;
        std::set<std::int64_t> jointFrames;
    };
    using Outcome = ml::TorchOutcome<ml::TensorBufferMap>;

    // Adds the time from its creation to its end to the model-time counter.
    class CallTimer {
    public:
        explicit CallTimer(const Shared& shared)
            : counter_(shared.options.modelNanoseconds.get()) {}
        ~CallTimer() {
            if (counter_ != nullptr) {
                const auto elapsed = std::chrono::steady_clock::now() - start_;
                counter_->fetch_add(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
            }
        }
        CallTimer(const CallTimer&) = delete;
        CallTimer& operator=(const CallTimer&) = delete;

    private:
        std::atomic<std::int64_t>* counter_;
        std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    };

    template <typename T>
    static T first(const ml::TensorView& view) {
        return *static_cast<const T*>(view.data);
    }

    template <typename T>
    static ml::TensorBuffer filled(ml::TensorElementType type, std::vector<std::int64_t> shape,
                                   T value) {
        ml::TensorBuffer buffer(type, std::move(shape));
        std::ranges::fill(buffer.values<T>(), value);
        return buffer;
    }

    class Preprocessor final : public ml::TorchModel {
    public:
        explicit Preprocessor(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    protected:
        Outcome doForward(const ml::TensorViewMap& inputs) const noexcept override {
            const CallTimer timer(*shared_);
            const auto start = std::int64_t(first<float>(inputs.at("audio_signal")));
            const std::int32_t length = first<std::int32_t>(inputs.at("audio_length"));
            std::unique_lock lock(shared_->mutex);
            shared_->windowCalls.push_back({start, length});
            shared_->changed.notify_all();
            if (shared_->options.blockUntil) {
                const std::stop_token token = *shared_->options.blockUntil;
                shared_->changed.wait(lock, token, [] { return false; });
            }
            if (shared_->options.failingStartFrame == start) {
                return Outcome::failure("front end failed at frame " + std::to_string(start));
            }
            lock.unlock();
            ml::TensorBufferMap outputs;
            ml::TensorBuffer mel(ml::TensorElementType::float32, {1, 1, frames});
            auto values = mel.values<float>();
            for (std::int64_t frame = 0; frame < frames; ++frame) {
                values[std::size_t(frame)] = float(start + frame);
            }
            outputs.emplace("mel", std::move(mel));
            outputs.emplace("mel_length", filled(ml::TensorElementType::int32, {1}, length));
            return Outcome::success(std::move(outputs));
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    class Encoder final : public ml::TorchModel {
    public:
        explicit Encoder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    protected:
        Outcome doForward(const ml::TensorViewMap& inputs) const noexcept override {
            const CallTimer timer(*shared_);
            const ml::TensorView& mel = inputs.at("mel");
            const auto* melValues = static_cast<const float*>(mel.data);
            ml::TensorBuffer encoder(ml::TensorElementType::float32, {1, hidden, frames});
            auto values = encoder.values<float>();
            for (std::int64_t row = 0; row < hidden; ++row) {
                std::copy(melValues, melValues + frames, values.begin() + row * frames);
            }
            // Row 1 tells the joint network where the window starts.
            std::fill_n(values.begin() + frames, frames, melValues[0]);
            ml::TensorBufferMap outputs;
            outputs.emplace("encoder", std::move(encoder));
            if (shared_->options.withEncoderLength) {
                outputs.emplace("encoder_length",
                                filled(ml::TensorElementType::int32, {1}, std::int32_t(frames)));
            }
            return Outcome::success(std::move(outputs));
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    class Decoder final : public ml::TorchModel {
    public:
        explicit Decoder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    protected:
        Outcome doForward(const ml::TensorViewMap&) const noexcept override {
            const CallTimer timer(*shared_);
            ml::TensorBufferMap outputs;
            outputs.emplace("decoder",
                            ml::TensorBuffer(ml::TensorElementType::float32, {1, 1, 640}));
            outputs.emplace("h_out", ml::TensorBuffer(ml::TensorElementType::float32, {2, 1, 640}));
            outputs.emplace("c_out", ml::TensorBuffer(ml::TensorElementType::float32, {2, 1, 640}));
            return Outcome::success(std::move(outputs));
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    class Joint final : public ml::TorchModel {
    public:
        Joint(std::shared_ptr<Shared> shared, int blank)
            : shared_(std::move(shared)), blank_(blank) {}

    protected:
        Outcome doForward(const ml::TensorViewMap& inputs) const noexcept override {
            const CallTimer timer(*shared_);
            const ml::TensorView& step = inputs.at("encoder_step");
            const auto frame = std::int64_t(first<float>(step));
            const auto startFrame =
                std::int64_t(static_cast<const float*>(step.data)[step.strides.at(1)]);
            {
                const std::lock_guard lock(shared_->mutex);
                shared_->jointFrames.insert(frame);
            }
            const EchoTokens shape = shared_->options.tokensForWindow
                                         ? shared_->options.tokensForWindow(startFrame)
                                         : EchoTokens();
            const std::int32_t token = frame % shape.every == 0 ? std::int32_t(frame) : blank_;
            ml::TensorBufferMap outputs;
            outputs.emplace("token_id", filled(ml::TensorElementType::int32, {1, 1, 1}, token));
            outputs.emplace("token_prob",
                            filled(ml::TensorElementType::float32, {1, 1, 1}, shape.confidence));
            outputs.emplace("duration", filled(ml::TensorElementType::int32, {1, 1, 1}, 1));
            ml::TensorBuffer ids(ml::TensorElementType::int32, {2});
            ids.values<std::int32_t>()[0] = token;
            ids.values<std::int32_t>()[1] = blank_;
            ml::TensorBuffer logits(ml::TensorElementType::float32, {2});
            logits.values<float>()[0] = 2.0F;
            logits.values<float>()[1] = 1.0F;
            outputs.emplace("top_k_ids", std::move(ids));
            outputs.emplace("top_k_logits", std::move(logits));
            return Outcome::success(std::move(outputs));
        }

    private:
        std::shared_ptr<Shared> shared_;
        std::int32_t blank_;
    };

    std::shared_ptr<Shared> shared_;
};

} // namespace kestrune::test
