// The TDT decoder's own work per encoder frame, with prediction and joint
// networks that hand back precomputed outputs (so the models cost next to
// nothing), without a language and with one (top-K of 5). The counters show
// heap allocations per frame, the model layer's included; the models write
// their outputs straight into the caller's arrays, as only a LibTorch
// module cannot.

#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderV3.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using dantrel::bench::allocationCount;
using namespace kestrune;
using ml::MLMultiArrayDataType;

constexpr std::int64_t encoderHidden = 1024;
constexpr std::int64_t topK = 5;

ml::MLFeatureDescription feature(std::string name, MLMultiArrayDataType type,
                                 std::vector<std::int64_t> shape) {
    return {std::move(name), type, std::move(shape)};
}

// Hands back fixed outputs whatever it is handed, written straight into the
// caller's arrays (or as new buffers to a caller that asks for them), so the
// model costs no more than copying them. `vary` may change the outputs before
// each run.
class PrecomputedModel final : public ml::TorchModel {
public:
    using Vary = std::function<void(ml::TensorBufferMap&)>;

    explicit PrecomputedModel(
        ml::TensorBufferMap outputs, Vary vary = [](ml::TensorBufferMap&) {})
        : outputs_(std::move(outputs)), vary_(std::move(vary)) {}

    bool writesIntoTargets() const noexcept override { return true; }

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        vary_(outputs_);
        ml::TensorBufferMap copies;
        for (const auto& [name, values] : outputs_) {
            ml::TensorBuffer copy(values.elementType(), values.shape());
            std::memcpy(copy.data(), values.data(), values.byteCount());
            copies.emplace(name, std::move(copy));
        }
        return ml::TorchOutcome<ml::TensorBufferMap>::success(std::move(copies));
    }

    ml::TorchOutcome<bool>
    doForwardInto(const ml::TensorViewMap&,
                  const ml::TensorTargetMap& targets) const noexcept override {
        vary_(outputs_);
        for (const auto& [name, target] : targets) {
            const auto values = outputs_.find(name);
            if (values == outputs_.end()) {
                return ml::TorchOutcome<bool>::failure("no output " + name);
            }
            ml::copyContiguousInto(target, values->second.data(), values->second.elementCount());
        }
        return ml::TorchOutcome<bool>::success(true);
    }

private:
    mutable ml::TensorBufferMap outputs_;
    Vary vary_;
};

ml::MLModel decoderModel() {
    ml::TensorBufferMap outputs;
    outputs.emplace("decoder", ml::TensorBuffer(ml::TensorElementType::float32, {1, 1, 640}));
    outputs.emplace("h_out", ml::TensorBuffer(ml::TensorElementType::float32, {2, 1, 640}));
    outputs.emplace("c_out", ml::TensorBuffer(ml::TensorElementType::float32, {2, 1, 640}));
    const auto model = std::make_shared<PrecomputedModel>(std::move(outputs));
    return ml::MLModel("decoder",
                       {{feature("targets", MLMultiArrayDataType::int32, {1, 1}),
                         feature("target_length", MLMultiArrayDataType::int32, {1}),
                         feature("h_in", MLMultiArrayDataType::float32, {2, 1, 640}),
                         feature("c_in", MLMultiArrayDataType::float32, {2, 1, 640})},
                        {feature("decoder", MLMultiArrayDataType::float32, {1, 1, 640}),
                         feature("h_out", MLMultiArrayDataType::float32, {2, 1, 640}),
                         feature("c_out", MLMultiArrayDataType::float32, {2, 1, 640})},
                        {}},
                       {}, model);
}

// Blanks of duration 1 except a token on every tenth call, so about 100
// tokens in every 1,000 frames.
ml::MLModel jointModel(bool withTopK) {
    ml::TensorBufferMap outputs;
    outputs.emplace("token_id", ml::TensorBuffer(ml::TensorElementType::int32, {1, 1, 1}));
    ml::TensorBuffer probability(ml::TensorElementType::float32, {1, 1, 1});
    probability.values<float>()[0] = 0.9f;
    outputs.emplace("token_prob", std::move(probability));
    ml::TensorBuffer duration(ml::TensorElementType::int32, {1, 1, 1});
    duration.values<std::int32_t>()[0] = 1;
    outputs.emplace("duration", std::move(duration));
    if (withTopK) {
        outputs.emplace("top_k_ids", ml::TensorBuffer(ml::TensorElementType::int32, {topK}));
        outputs.emplace("top_k_logits", ml::TensorBuffer(ml::TensorElementType::float32, {topK}));
    }
    const auto calls = std::make_shared<std::int64_t>(0);
    const auto model = std::make_shared<PrecomputedModel>(
        std::move(outputs), [calls](ml::TensorBufferMap& values) {
            const bool token = (++*calls % 10) == 0;
            values.find("token_id")->second.values<std::int32_t>()[0] = token ? 900 : 8192;
        });
    ml::MLModelDescription description{
        {feature("encoder_step", MLMultiArrayDataType::float32, {1, encoderHidden, 1}),
         feature("decoder_step", MLMultiArrayDataType::float32, {1, 640, 1})},
        {feature("token_id", MLMultiArrayDataType::int32, {1, 1, 1}),
         feature("token_prob", MLMultiArrayDataType::float32, {1, 1, 1}),
         feature("duration", MLMultiArrayDataType::int32, {1, 1, 1})},
        {}};
    if (withTopK) {
        description.outputs.push_back(feature("top_k_ids", MLMultiArrayDataType::int32, {topK}));
        description.outputs.push_back(
            feature("top_k_logits", MLMultiArrayDataType::float32, {topK}));
    }
    return ml::MLModel("joint", std::move(description), {}, model);
}

// Decodes a window of state.range(0) frames per iteration (at most 1,490,
// so the call stays below its limit of 150 tokens). Allocations per call
// that stay the same for a window twice as long are the call's set-up: the
// steps themselves allocate nothing.
void decode(benchmark::State& state, std::optional<Language> language) {
    const std::int64_t frames = state.range(0);
    const ml::MLMultiArray encoderOutput({1, frames, encoderHidden}, MLMultiArrayDataType::float32);
    const ml::MLModel decoder = decoderModel();
    const ml::MLModel joint = jointModel(language.has_value());
    const TdtVocabulary vocabulary{{900, "\u2581casa"}};
    const auto decodeWith = [&](TdtDecoderV3& tdt, TdtDecoderState& decoderState) {
        return tdt.decodeWithTimings(encoderOutput, frames, frames, decoder, joint, decoderState, 0,
                                     false, 0, language, &vocabulary, std::nullopt, std::nullopt);
    };
    {
        // What the process's first call makes once (and every later call, in
        // this repetition or the next, finds made) is no call's own: one call
        // before counting.
        TdtDecoderState decoderState = TdtDecoderState::make(2);
        TdtDecoderV3 tdt(ASRConfig::defaults());
        benchmark::DoNotOptimize(decodeWith(tdt, decoderState));
    }
    std::int64_t allocations = 0;
    for (auto _ : state) {
        TdtDecoderState decoderState = TdtDecoderState::make(2);
        TdtDecoderV3 tdt(ASRConfig::defaults());
        const std::int64_t before = allocationCount.load(std::memory_order_relaxed);
        TdtHypothesis hypothesis = decodeWith(tdt, decoderState);
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(hypothesis);
    }
    const auto calls = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["allocationsPerCall"] = static_cast<double>(allocations) / calls;
    state.counters["allocationsPerFrame"] =
        static_cast<double>(allocations) / (calls * static_cast<double>(frames));
}

void BM_DecodePerFrame(benchmark::State& state) {
    decode(state, std::nullopt);
}
void BM_DecodePerFrameWithLanguage(benchmark::State& state) {
    decode(state, Language::spanish);
}

BENCHMARK(BM_DecodePerFrame)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePerFrameWithLanguage)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
