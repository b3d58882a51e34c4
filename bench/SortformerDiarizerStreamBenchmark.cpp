// The streaming Sortformer diarizer on an hour of 16 kHz audio fed in 100 ms
// pieces, with an in-process combined model of fixed cost: the diarizer's
// own work (features, state update, compression, timeline) as a share of
// real time on one core, and its resident memory every ten minutes of
// audio.

#include "Diarizer/Sortformer/SortformerTurnModel.h"
#include "Kestrune/Diarizer/Sortformer/SortformerDiarizer.h"
#include "Support/BenchmarkRun.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>

namespace {

using namespace kestrune;

constexpr int sampleRate = 16000;
constexpr int pieceSamples = sampleRate / 10;
// An hour; a minute in a smoke run.
const int minutes = dantrel::bench::BenchmarkRun::measuredOrSmoke(60, 1);
constexpr auto modelCost = std::chrono::milliseconds(2);
// Model steps per speaker turn: 25 chunks of 0.48 s, a 12 s turn.
constexpr std::int64_t stepsPerTurn = 25;

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// One minute of three speakers as tones of their own pitch in 12 s turns,
// fed over and over.
std::vector<float> minuteOfTurns() {
    std::vector<float> samples(std::size_t(sampleRate) * 60);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double pitch = std::array{220.0, 660.0, 1760.0}[i / (12 * sampleRate) % 3];
        samples[i] = 0.3f * float(std::sin(2 * M_PI * pitch * double(i) / sampleRate));
    }
    return samples;
}

void StreamedHour(benchmark::State& state) {
    // On one core: the mel filterbank product stays on the calling thread.
    openblas_set_num_threads(1);
    const SortformerConfig config = SortformerConfig::defaultPreset();
    const std::vector<float> minute = minuteOfTurns();
    for (auto _ : state) {
        const auto model = std::make_shared<test::SortformerTurnModelLog>();
        SortformerDiarizer diarizer(config);
        diarizer.initialize(SortformerModels(
            config, test::sortformerTurnModel(config, stepsPerTurn, modelCost, model), 0.0));
        std::vector<double> resident;
        resident.push_back(residentMegabytes());
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (int m = 0; m < minutes; ++m) {
            for (std::size_t at = 0; at < minute.size(); at += pieceSamples) {
                benchmark::DoNotOptimize(
                    diarizer.process(std::span(minute).subspan(at, pieceSamples), std::nullopt));
            }
            if ((m + 1) % 10 == 0) {
                resident.push_back(residentMegabytes());
            }
        }
        diarizer.finalizeSession();
        const double wall = seconds(std::chrono::steady_clock::now() - wallStart);
        const double cpu = processCpuSeconds() - cpuStart;
        const double realTime = 60.0 * minutes;
        state.counters["ownCpuPercent"] = 100.0 * cpu / realTime;
        state.counters["ownWallPercent"] = 100.0 * (wall - seconds(model->time)) / realTime;
        state.counters["modelSeconds"] = seconds(model->time);
        state.counters["modelSteps"] = double(model->steps);
        state.counters["framesProcessed"] = double(diarizer.numFramesProcessed());
        // A short run (the smoke form) never reaches the ten-minute mark;
        // it reports no memory figures rather than ones read past the samples.
        if (resident.size() > 1) {
            state.counters["rssAt10MinMB"] = resident[1];
            state.counters["rssGrowth10To60MinMB"] = resident.back() - resident[1];
            state.counters["rssGrowth0To10MinMB"] = resident[1] - resident[0];
        }
    }
}
BENCHMARK(StreamedHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
