// The Parakeet recognizer's own cost, with in-process models whose time is
// measured and taken out:
//   - one 15 s window: the recognizer's work (padding, the lent sample array,
//     the decoder loop, result assembly) should stay under 5 ms, with the
//     machine idle (busy:0) and with a spinning process on every core this
//     benchmark may use (busy:1); "own_min_ms" and "own_median_ms" are over
//     the windows of the run;
//   - a 60-minute file on the disk-backed path with 4 workers: resident
//     memory should grow by at most the mapped sample file plus 5 windows of
//     samples.

#include "ASR/Parakeet/FrameEchoModels.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/BusyCores.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using kestrune::ASRConfig;
using kestrune::AsrManager;
using kestrune::TdtDecoderState;
using kestrune::test::FrameEchoModels;

constexpr double megabyte = 1024.0 * 1024.0;

int usableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof(cpus), &cpus);
    return std::max(CPU_COUNT(&cpus), 1);
}

void BM_OneWindowOwnWork(benchmark::State& state) {
    // Every core busy for the whole run when asked: started before the
    // models, so the recognizer meets a loaded machine from its first window.
    std::optional<dantrel::bench::BusyCores> busy;
    if (state.range(0) != 0) {
        busy.emplace(usableCores());
    }
    std::vector<double> ownMilliseconds;
    kestrune::test::FrameEchoOptions options;
    options.modelNanoseconds = std::make_shared<std::atomic<std::int64_t>>(0);
    const FrameEchoModels echo(options);
    AsrManager manager(ASRConfig{}, echo.models());
    const std::vector<float> window = FrameEchoModels::rampSamples(FrameEchoModels::window);

    double ownSeconds = 0;
    for (auto _ : state) {
        TdtDecoderState decoderState = TdtDecoderState::make(2);
        options.modelNanoseconds->store(0);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager.transcribe(window, decoderState));
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        const double modelSeconds = double(options.modelNanoseconds->load()) * 1e-9;
        ownSeconds += wall.count() - modelSeconds;
        ownMilliseconds.push_back((wall.count() - modelSeconds) * 1000.0);
        state.SetIterationTime(wall.count() - modelSeconds);
    }
    state.counters["own_ms_per_window"] =
        benchmark::Counter(ownSeconds * 1000.0 / double(state.iterations()));
    std::sort(ownMilliseconds.begin(), ownMilliseconds.end());
    state.counters["own_min_ms"] = ownMilliseconds.front();
    state.counters["own_median_ms"] = ownMilliseconds[ownMilliseconds.size() / 2];
    state.counters["budget_ms"] = 5.0;
}
BENCHMARK(BM_OneWindowOwnWork)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SixtyMinuteFileResidentGrowth(benchmark::State& state) {
    const dantrel::bench::BenchmarkFolder folder("parakeet-recognizer");
    const std::filesystem::path file = folder.path() / "sixty-minutes.wav";
    const std::filesystem::path warmupFile = folder.path() / "one-minute.wav";
    for (const auto& [path, seconds] :
         {std::pair{file, dantrel::bench::BenchmarkRun::measuredOrSmoke("3600", "60")},
          std::pair{warmupFile, "60"}}) {
        dantrel::bench::run({"sox", "-r", "16000", "-n", "-r", "16000", "-c", "1", "-b", "16",
                             path.string(), "synth", seconds, "sine", "440", "vol", "0.3"});
    }
    const FrameEchoModels echo;
    ASRConfig config;
    config.parallelChunkConcurrency = 4;
    AsrManager manager(config, echo.models());
    // A first, short run down the same path lets every one-time allocation
    // (FFmpeg's and the resampler's tables, the array cache) settle.
    {
        TdtDecoderState warmup = TdtDecoderState::make(2);
        manager.transcribe(warmupFile, warmup);
    }

    for (auto _ : state) {
        TdtDecoderState decoderState = TdtDecoderState::make(2);
        dantrel::bench::resetPeakResident();
        const long before = dantrel::bench::peakResidentKilobytesSinceReset();
        benchmark::DoNotOptimize(manager.transcribe(file, decoderState));
        const long peak = dantrel::bench::peakResidentKilobytesSinceReset();

        const double mappingMegabytes = 3600.0 * 16000.0 * 4.0 / megabyte;
        const double windowMegabytes = double(FrameEchoModels::window) * 4.0 / megabyte;
        state.counters["rss_growth_MB"] = double(peak - before) / 1024.0;
        state.counters["mapping_MB"] = mappingMegabytes;
        state.counters["budget_MB"] = mappingMegabytes + 5.0 * windowMegabytes;
    }
}
BENCHMARK(BM_SixtyMinuteFileResidentGrowth)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
