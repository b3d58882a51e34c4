// What a model prediction costs on top of running its TorchScript module
// directly with the same input views: input checks, the feature providers,
// wrapping the module's buffers as arrays and writing backed outputs. Two
// shapes of call: one [1, 240000] float32 audio input, and a recurrent step
// with a [1, 640] input, two [2, 1, 640] states and both new states written
// into backings. The prediction should stay within 5% (and 20 µs) of the
// direct call. A third benchmark times handing out a cached [1, 240000]
// array, which should take under 1 µs.
//
// The model folders are written at start-up with the test model writer.
// Compare the medians of
//   MLModelPredictionBenchmark --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/Memory/MLArrayCache.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "TorchTestModelWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace kestrune::ml;
using kestrune::test::TestFeatureType;
using kestrune::test::TestModel;

constexpr auto float32 = MLMultiArrayDataType::float32;

const TestModel audioModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"scaled": inputs["audio"] * 0.5}
)",
    {{"audio", TestFeatureType::float32, {1, 240000}}},
    {{"scaled", TestFeatureType::float32, {1, 240000}}},
};

const TestModel stateModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {"h_out": inputs["h_in"] * 0.5 + x, "c_out": inputs["c_in"] + x}
)",
    {{"x", TestFeatureType::float32, {1, 640}},
     {"h_in", TestFeatureType::float32, {2, 1, 640}},
     {"c_in", TestFeatureType::float32, {2, 1, 640}}},
    {{"h_out", TestFeatureType::float32, {2, 1, 640}},
     {"c_out", TestFeatureType::float32, {2, 1, 640}}},
};

TorchBackend& backend() {
    return openTorchBackend({KESTRUNE_TORCH_MODULE_FILE});
}

MLModel loadModel(const TestModel& model, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrune-bench-" + name + ".mlmodelc");
    static_cast<void>(std::filesystem::remove_all(folder));
    kestrune::test::writeTorchTestModel(folder, model);
    return MLModel::load(folder, {}, backend);
}

// The module of a loaded folder, for calling it directly.
std::unique_ptr<TorchModel> loadModule(const MLModel& model) {
    return backend().load(model.folder() / MLModel::modelFileName);
}

// TorchScript profiles and optimises a module over its first runs; every
// benchmark starts after them.
constexpr int warmUpRuns = 10;

template <typename Call>
void warmUp(Call call) {
    for (int run = 0; run < warmUpRuns; ++run) {
        call();
    }
}

TensorView viewOf(const MLMultiArray& array) {
    return {TensorElementType::float32, array.shape(), array.strides(), array.dataPointer()};
}

MLMultiArray filledArray(const std::vector<std::int64_t>& shape, double value) {
    MLMultiArray array = ANEMemoryUtils::createAlignedArray(shape, float32, true);
    array.reset(value);
    return array;
}

struct AudioCall {
    MLModel model = loadModel(audioModel, "audio");
    MLMultiArray audio = filledArray({1, 240000}, 0.25);
    MLDictionaryFeatureProvider inputs{{{"audio", MLFeatureValue(audio)}}};
    TensorViewMap views{{"audio", viewOf(audio)}};
};

AudioCall& audioCall() {
    static AudioCall call;
    return call;
}

struct StateCall {
    MLModel model = loadModel(stateModel, "state");
    MLMultiArray x = filledArray({1, 640}, 0.25);
    MLMultiArray h = filledArray({2, 1, 640}, 1);
    MLMultiArray c = filledArray({2, 1, 640}, 1);
    MLMultiArray hOut = filledArray({2, 1, 640}, 0);
    MLMultiArray cOut = filledArray({2, 1, 640}, 0);
    MLDictionaryFeatureProvider inputs{
        {{"x", MLFeatureValue(x)}, {"h_in", MLFeatureValue(h)}, {"c_in", MLFeatureValue(c)}}};
    MLPredictionOptions options{{{"h_out", hOut}, {"c_out", cOut}}};
    TensorViewMap views{{"x", viewOf(x)}, {"h_in", viewOf(h)}, {"c_in", viewOf(c)}};
};

StateCall& stateCall() {
    static StateCall call;
    return call;
}

void BM_AudioForwardDirect(benchmark::State& state) {
    AudioCall& call = audioCall();
    const std::unique_ptr<TorchModel> module = loadModule(call.model);
    warmUp([&] { module->forward(call.views); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(module->forward(call.views));
    }
}
BENCHMARK(BM_AudioForwardDirect)->Unit(benchmark::kMicrosecond);

void BM_AudioPrediction(benchmark::State& state) {
    AudioCall& call = audioCall();
    warmUp([&] { call.model.prediction(call.inputs); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(call.model.prediction(call.inputs));
    }
}
BENCHMARK(BM_AudioPrediction)->Unit(benchmark::kMicrosecond);

void BM_StateForwardDirect(benchmark::State& state) {
    StateCall& call = stateCall();
    const std::unique_ptr<TorchModel> module = loadModule(call.model);
    warmUp([&] { module->forward(call.views); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(module->forward(call.views));
    }
}
BENCHMARK(BM_StateForwardDirect)->Unit(benchmark::kMicrosecond);

void BM_StatePredictionWithBackings(benchmark::State& state) {
    StateCall& call = stateCall();
    warmUp([&] { call.model.prediction(call.inputs, call.options); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(call.model.prediction(call.inputs, call.options));
    }
}
BENCHMARK(BM_StatePredictionWithBackings)->Unit(benchmark::kMicrosecond);

// Only the hand-out is timed; giving the array back zeroes it, which is the
// cost the cache moves out of this call.
void BM_CachedArrayHandOut(benchmark::State& state) {
    MLArrayCache cache;
    cache.prewarm({{{1, 240000}, float32}});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MLMultiArray array = cache.getArray({1, 240000}, float32);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(array.dataPointer());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        cache.returnArray(std::move(array));
    }
}
BENCHMARK(BM_CachedArrayHandOut)->UseManualTime()->Unit(benchmark::kNanosecond);

} // namespace
