// One step of the Cohere recognizer's cache-external decoding loop, with
// an in-process decoder that writes its logits into the caller's array and
// does nothing else, so what is measured is the loop's own work: the step's
// small arrays, the prediction call, the score copy, penalties and arg-max,
// and handing the 16 caches on. The step time is the difference between a
// window decoded in 108 steps and one decoded in 10, divided by 98; it must
// stay under 50 µs. The floor it must never pay is copying the 16 caches
// (3.5 MB), measured beside it.

#include "Kestrune/ASR/Cohere/CoherePipeline.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

namespace ml = kestrune::ml;
using kestrune::CohereAsrConfig;
using kestrune::CoherePipeline;

constexpr std::int64_t encoderFrames = 438;
constexpr std::int64_t hiddenWidth = 8;
constexpr std::int32_t spokenToken = 20;

ml::MLFeatureDescription feature(std::string name, ml::MLMultiArrayDataType type,
                                 std::vector<std::int64_t> shape) {
    return {std::move(name), type, std::move(shape)};
}

std::vector<std::int64_t> cacheShape() {
    return {1, CohereAsrConfig::numDecoderHeads, CohereAsrConfig::maxSeqLen,
            CohereAsrConfig::headDim};
}

// Zero hidden states, returned as the module's own buffer.
class Encoder final : public ml::TorchModel {
protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        ml::TensorBufferMap outputs;
        outputs.emplace("hidden_states", ml::TensorBuffer(ml::TensorElementType::float32,
                                                          {1, encoderFrames, hiddenWidth}));
        return ml::TorchOutcome<ml::TensorBufferMap>::success(std::move(outputs));
    }
};

// Favours one token by writing its score; leaves the caches as they are.
class Decoder final : public ml::TorchModel {
public:
    bool writesIntoTargets() const noexcept override { return true; }

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap&) const noexcept override {
        return ml::TorchOutcome<ml::TensorBufferMap>::failure("writes into targets only");
    }
    ml::TorchOutcome<bool>
    doForwardInto(const ml::TensorViewMap&,
                  const ml::TensorTargetMap& outputs) const noexcept override {
        static_cast<float*>(outputs.at("logits").data)[spokenToken] = 1.0F;
        return ml::TorchOutcome<bool>::success(true);
    }
};

CoherePipeline::LoadedModels models() {
    using Type = ml::MLMultiArrayDataType;
    ml::MLModelDescription encoder{
        {feature("input_features", Type::float32, {1, 128, 3500}),
         feature("feature_length", Type::int32, {1})},
        {feature("hidden_states", Type::float32, {1, encoderFrames, hiddenWidth})},
        {}};
    ml::MLModelDescription decoder{
        {feature("input_id", Type::int32, {1, 1}), feature("position_id", Type::int32, {1, 1}),
         feature("encoder_hidden_states", Type::float32, {1, encoderFrames, hiddenWidth}),
         feature("cross_attention_mask", Type::float16, {1, 1, 1, encoderFrames}),
         feature("attention_mask", Type::float16, {1, 1, 1, CohereAsrConfig::maxSeqLen})},
        {feature("logits", Type::float32, {1, 1, CohereAsrConfig::vocabSize})},
        {}};
    for (int layer = 0; layer < CohereAsrConfig::numDecoderLayers; ++layer) {
        for (const std::string kind : {"k", "v"}) {
            const std::string name = kind + "_cache_" + std::to_string(layer);
            decoder.inputs.push_back(feature(name, Type::float16, cacheShape()));
            decoder.outputs.push_back(feature(name + "_out", Type::float16, cacheShape()));
        }
    }
    return {ml::MLModel("encoder", std::move(encoder), {}, std::make_shared<Encoder>()),
            ml::MLModel("decoder", std::move(decoder), {}, std::make_shared<Decoder>()),
            {{spokenToken, "\xE2\x96\x81word"}},
            CoherePipeline::DecoderVariant::v2};
}

// One window of one hop's audio decoded in 10 + maxNewTokens steps.
void decodeWindow(benchmark::State& state) {
    const CoherePipeline pipeline(std::make_shared<kestrune::CohereMelSpectrogram>());
    const CoherePipeline::LoadedModels loaded = models();
    const std::vector<float> audio(160, 0.01F);
    const int maxNewTokens = int(state.range(0));
    double decoderSeconds = 0.0;
    for (auto _ : state) {
        const CoherePipeline::TranscriptionResult result = pipeline.transcribe(
            audio, loaded, CohereAsrConfig::Language::english, maxNewTokens, 1.0F, 0);
        decoderSeconds += result.decoderSeconds;
        benchmark::DoNotOptimize(result.tokenIds.data());
    }
    const double steps = 10.0 + double(std::min(maxNewTokens, 98));
    state.counters["decoderMicrosecondsPerStep"] =
        decoderSeconds * 1e6 / double(state.iterations()) / steps;
    state.counters["decoderMicrosecondsPerWindow"] =
        decoderSeconds * 1e6 / double(state.iterations());
}
BENCHMARK(decodeWindow)->Arg(0)->Arg(98)->Unit(benchmark::kMicrosecond);

// The step itself: windows of 108 and of 10 steps, alternately; their
// difference over the 98 extra steps leaves out the per-window set-up.
void decodeStep(benchmark::State& state) {
    const CoherePipeline pipeline(std::make_shared<kestrune::CohereMelSpectrogram>());
    const CoherePipeline::LoadedModels loaded = models();
    const std::vector<float> audio(160, 0.01F);
    double longSeconds = 0.0;
    double shortSeconds = 0.0;
    for (auto _ : state) {
        longSeconds +=
            pipeline.transcribe(audio, loaded, CohereAsrConfig::Language::english, 98, 1.0F, 0)
                .decoderSeconds;
        shortSeconds +=
            pipeline.transcribe(audio, loaded, CohereAsrConfig::Language::english, 0, 1.0F, 0)
                .decoderSeconds;
    }
    state.counters["stepMicroseconds"] =
        (longSeconds - shortSeconds) * 1e6 / double(state.iterations()) / 98.0;
}
BENCHMARK(decodeStep)->Unit(benchmark::kMicrosecond);

// What handing the caches on must not cost: copying all 16 once.
void copySixteenCaches(benchmark::State& state) {
    const std::size_t bytes = std::size_t(ml::elementCount(cacheShape())) * 2;
    std::vector<std::vector<std::byte>> from(16, std::vector<std::byte>(bytes, std::byte{1}));
    std::vector<std::vector<std::byte>> to(16, std::vector<std::byte>(bytes));
    for (auto _ : state) {
        for (std::size_t cache = 0; cache < from.size(); ++cache) {
            std::memcpy(to[cache].data(), from[cache].data(), bytes);
        }
        benchmark::DoNotOptimize(to.front().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copySixteenCaches)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    dantrel::bench::pinToOneCore();
    return dantrel::bench::BenchmarkRun::runSelected();
}
