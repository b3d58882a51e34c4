// The voice-activity detector over a ten-minute recording (16 kHz mono,
// speech-loud bursts and pauses): its 2,344 chunks through VadManager with
// the test tree's Silero-shaped TorchScript model, beside the same 2,344
// calls of that model's module run directly with the detector's inputs. The
// difference is what the detector costs around its model (chunk framing
// with context, state hand-over, results). The speech regions are measured
// from the results alone too, and the detector with an in-process model
// that answers at once shows its own work without any model.
//   VadManagerBenchmark --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/VAD/VadManager.h"
#include "TorchTestModelWriter.h"
#include "VAD/VadTestModels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace kestrune;

constexpr std::size_t sampleRate = VadManager::sampleRate;
constexpr std::size_t tenMinutes = std::size_t{600} * sampleRate;
// What the detector prepends to each chunk: the previous chunk's last
// samples.
constexpr std::size_t contextSize = 64;

// Two seconds of a loud tone, then a second of near silence, over and over.
const std::vector<float>& recording() {
    static const std::vector<float> samples = [] {
        std::vector<float> made(tenMinutes);
        for (std::size_t i = 0; i < made.size(); ++i) {
            const bool speaking = (i / sampleRate) % 3 != 2;
            const double amplitude = speaking ? 0.4 : 0.002;
            made[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 220.0 *
                                                              static_cast<double>(i) / sampleRate));
        }
        return made;
    }();
    return samples;
}

ml::TorchBackend& backend() {
    return ml::openTorchBackend({KESTRUNE_TORCH_MODULE_FILE});
}

const std::filesystem::path& modelFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / "kestrune-bench-silero-shaped.mlmodelc";
        static_cast<void>(std::filesystem::remove_all(made));
        test::writeTorchTestModel(made, test::sileroShapedModel);
        return made;
    }();
    return folder;
}

VadConfig cpuConfig() {
    return VadConfig{0.85f, false, ml::MLComputeUnits::cpuOnly};
}

void BM_ModuleDirectTenMinutes(benchmark::State& state) {
    const std::unique_ptr<ml::TorchModel> module =
        backend().load(modelFolder() / ml::MLModel::modelFileName);
    const std::vector<float>& samples = recording();
    std::vector<float> input(contextSize + VadManager::chunkSize, 0.0f);
    std::vector<float> hidden(128, 0.0f);
    std::vector<float> cell(128, 0.0f);
    const auto view = [](const std::vector<float>& data, std::vector<std::int64_t> shape) {
        return ml::TensorView::contiguous(ml::TensorElementType::float32, std::move(shape),
                                          data.data());
    };
    const ml::TensorViewMap views{{"audio_input", view(input, {1, 4160})},
                                  {"hidden_state", view(hidden, {1, 128})},
                                  {"cell_state", view(cell, {1, 128})}};
    for (auto _ : state) {
        std::fill(input.begin(), input.end(), 0.0f);
        for (std::size_t start = 0; start < samples.size(); start += VadManager::chunkSize) {
            const std::size_t count = std::min(VadManager::chunkSize, samples.size() - start);
            std::copy_n(input.end() - contextSize, contextSize, input.begin());
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), count,
                        input.begin() + contextSize);
            benchmark::DoNotOptimize(module->forward(views));
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(samples.size() / VadManager::chunkSize));
}
BENCHMARK(BM_ModuleDirectTenMinutes)->Unit(benchmark::kMillisecond);

void BM_VadManagerTenMinutes(benchmark::State& state) {
    VadManager manager(cpuConfig(), ml::MLModel::load(modelFolder(), {}, backend));
    const std::vector<float>& samples = recording();
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.process(samples));
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(samples.size() / VadManager::chunkSize));
}
BENCHMARK(BM_VadManagerTenMinutes)->Unit(benchmark::kMillisecond);

void BM_VadManagerSegmentsTenMinutes(benchmark::State& state) {
    VadManager manager(cpuConfig(), ml::MLModel::load(modelFolder(), {}, backend));
    const std::vector<float>& samples = recording();
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.segmentSpeech(samples, VadSegmentationConfig{}));
    }
}
BENCHMARK(BM_VadManagerSegmentsTenMinutes)->Unit(benchmark::kMillisecond);

void BM_SegmentsFromResultsTenMinutes(benchmark::State& state) {
    VadManager manager(cpuConfig(), ml::MLModel::load(modelFolder(), {}, backend));
    const std::vector<float>& samples = recording();
    const std::vector<VadResult> results = manager.process(samples);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.segmentSpeech(
            results, static_cast<std::int64_t>(samples.size()), VadSegmentationConfig{}));
    }
}
BENCHMARK(BM_SegmentsFromResultsTenMinutes)->Unit(benchmark::kMicrosecond);

void BM_VadManagerWithoutAModelTenMinutes(benchmark::State& state) {
    VadManager manager(cpuConfig(),
                       test::scriptedVadModel([](const ml::TensorViewMap&) { return 0.9f; }));
    const std::vector<float>& samples = recording();
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.process(samples));
    }
}
BENCHMARK(BM_VadManagerWithoutAModelTenMinutes)->Unit(benchmark::kMillisecond);

} // namespace
