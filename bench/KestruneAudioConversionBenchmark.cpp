// Converting a 10-minute 44.1 kHz stereo WAV to 16 kHz mono floats with the
// package's converter, in memory and through the disk-backed factory, beside
// the ffmpeg and sox commands doing the same. Everything runs on one core
// (the process is pinned before anything starts; the children inherit
// that). Each package path must finish within 1.5 times the faster command
// and at least 200 times faster than real time ("xRealTime": audio seconds
// per wall second). The factory's growth of the peak resident size while
// converting a 60-minute file ("residentGrowthMB") must stay under 16 MB.
// pathsBesideFfmpeg runs the two package paths and the ffmpeg command in
// turn, so that all three see the same load, and reports the least and
// median milliseconds of each, each path's median over the command's and the
// in-memory path's median over the disk-backed one's ("inMemoryOverDisk",
// at most 1: holding the samples costs no more than writing them out).

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using dantrel::bench::BenchmarkFolder;
using dantrel::bench::peakResidentKilobytesSinceReset;
using dantrel::bench::pinToOneCore;
using dantrel::bench::resetPeakResident;
using dantrel::bench::run;
using dantrel::bench::Timings;

// Ten minutes; ten seconds in a smoke run.
const double recordingSeconds = dantrel::bench::BenchmarkRun::measuredOrSmoke(600.0, 10.0);

const BenchmarkFolder& folder() {
    static const BenchmarkFolder instance("kestrune-conversion-bench");
    return instance;
}

const std::filesystem::path& tenMinutesOfStereo() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = folder().path() / "ten-minutes.wav";
        std::fprintf(stderr, "Making ten minutes of 44.1 kHz stereo with sox...\n");
        run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path.string(), "synth",
             std::to_string(int(recordingSeconds)), "sine", "220", "sine", "330", "vol", "0.5"});
        return path;
    }();
    return file;
}

void realTimeCounter(benchmark::State& state) {
    state.counters["xRealTime"] =
        benchmark::Counter(recordingSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void converterInMemory(benchmark::State& state) {
    const kestrune::AudioConverter converter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.resampleAudioFile(tenMinutesOfStereo()));
    }
    realTimeCounter(state);
}
BENCHMARK(converterInMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void diskBackedFactory(benchmark::State& state) {
    const kestrune::AudioSourceFactory factory;
    for (auto _ : state) {
        const kestrune::AudioSourceFactory::Result result =
            factory.makeDiskBackedSource(tenMinutesOfStereo(), 16000);
        state.PauseTiming();
        result.source.cleanup();
        state.ResumeTiming();
    }
    realTimeCounter(state);
}
BENCHMARK(diskBackedFactory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void ffmpegConvert(const std::filesystem::path& output) {
    run({"ffmpeg", "-v", "error", "-y", "-i", tenMinutesOfStereo().string(), "-ac", "1", "-ar",
         "16000", "-f", "f32le", output.string()});
}

void ffmpegCommand(benchmark::State& state) {
    const std::filesystem::path output = folder().path() / "ffmpeg.raw";
    for (auto _ : state) {
        ffmpegConvert(output);
    }
    std::filesystem::remove(output);
    realTimeCounter(state);
}
BENCHMARK(ffmpegCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void soxCommand(benchmark::State& state) {
    const std::filesystem::path output = folder().path() / "sox.raw";
    for (auto _ : state) {
        run({"sox", tenMinutesOfStereo().string(), "-r", "16000", "-c", "1", "-e", "float",
             output.string()});
    }
    std::filesystem::remove(output);
    realTimeCounter(state);
}
BENCHMARK(soxCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void pathsBesideFfmpeg(benchmark::State& state) {
    const kestrune::AudioConverter converter;
    const kestrune::AudioSourceFactory factory;
    const std::filesystem::path ffmpegOutput = folder().path() / "ffmpeg.raw";
    Timings inMemory;
    Timings diskBacked;
    Timings ffmpeg;
    for (auto _ : state) {
        inMemory.time(
            [&] { benchmark::DoNotOptimize(converter.resampleAudioFile(tenMinutesOfStereo())); });
        std::optional<kestrune::AudioSourceFactory::Result> result;
        diskBacked.time(
            [&] { result.emplace(factory.makeDiskBackedSource(tenMinutesOfStereo(), 16000)); });
        result->source.cleanup();
        ffmpeg.time([&] { ffmpegConvert(ffmpegOutput); });
        std::filesystem::remove(ffmpegOutput);
    }
    state.counters["inMemory_min_ms"] = inMemory.minimum();
    state.counters["inMemory_median_ms"] = inMemory.median();
    state.counters["diskBacked_min_ms"] = diskBacked.minimum();
    state.counters["diskBacked_median_ms"] = diskBacked.median();
    state.counters["ffmpeg_min_ms"] = ffmpeg.minimum();
    state.counters["ffmpeg_median_ms"] = ffmpeg.median();
    state.counters["inMemoryOverFfmpeg"] = inMemory.median() / ffmpeg.median();
    state.counters["diskOverFfmpeg"] = diskBacked.median() / ffmpeg.median();
    state.counters["inMemoryOverDisk"] = inMemory.median() / diskBacked.median();
}
BENCHMARK(pathsBesideFfmpeg)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(7));

// An hour of 44.1 kHz stereo through the factory: the samples go to the
// file block by block and are mapped, never read, so the process grows by
// its buffers only.
void diskBackedFactoryResidentGrowth(benchmark::State& state) {
    const std::filesystem::path hour = folder().path() / "hour.wav";
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", hour.string(), "synth",
         dantrel::bench::BenchmarkRun::measuredOrSmoke<std::string>("3600", "10"), "sine", "220",
         "sine", "330", "vol", "0.5"});
    const kestrune::AudioSourceFactory factory;
    double growth = 0;
    for (auto _ : state) {
        resetPeakResident();
        const long before = peakResidentKilobytesSinceReset();
        const kestrune::AudioSourceFactory::Result result =
            factory.makeDiskBackedSource(hour, 16000);
        growth = double(peakResidentKilobytesSinceReset() - before) / 1024.0;
        state.PauseTiming();
        result.source.cleanup();
        state.ResumeTiming();
    }
    std::filesystem::remove(hour);
    state.counters["residentGrowthMB"] = growth;
    state.counters["xRealTime"] =
        benchmark::Counter(3600.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(diskBackedFactoryResidentGrowth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    pinToOneCore();
    tenMinutesOfStereo();
    return dantrel::bench::BenchmarkRun::runSelected();
}
