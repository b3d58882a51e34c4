// Converting an hour-long stereo 48 kHz AAC recording (the usual meeting
// import) to the 16 kHz mono float WAV the engines read, beside the ffmpeg
// command doing the same conversion. Both run on one core: the process is
// pinned to one CPU before anything starts, and the ffmpeg child inherits
// that. The converter must run at least 200 times faster than real time and
// within 1.5 times the command's time. "xRealTime" is seconds of audio per
// second of wall time; "peakResidentMB" shows that the converter streams
// (the decoded hour alone would take 1.4 GB).

#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/Audio/Files/AudioFileConverter.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

using dantrel::bench::BenchmarkFolder;
using dantrel::bench::peakResidentMegabytes;
using dantrel::bench::pinToOneCore;
using dantrel::bench::run;

constexpr double recordingSeconds = 3'600.0;

const BenchmarkFolder& folder() {
    static const BenchmarkFolder instance("dantrel-converter-bench");
    return instance;
}

// Speech-band tones with a little noise on each channel, made once.
const std::filesystem::path& hourOfStereoAac() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = folder().path() / "meeting.m4a";
        std::fprintf(stderr, "Encoding an hour of stereo 48 kHz AAC with ffmpeg...\n");
        run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "aevalsrc=0.3*sin(2*PI*220*t)+0.02*(random(0)-0.5)|"
             "0.2*sin(2*PI*330*t)+0.02*(random(1)-0.5):s=48000:d=3600",
             "-c:a", "aac", "-b:a", "128k", path.string()});
        return path;
    }();
    return file;
}

void realTimeCounter(benchmark::State& state) {
    state.counters["xRealTime"] =
        benchmark::Counter(recordingSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void converterOfHourLongStereoAac(benchmark::State& state) {
    const std::filesystem::path input = hourOfStereoAac();
    for (auto _ : state) {
        const std::filesystem::path output =
            velmora::AudioFileConverter::shared().convertSynchronously(
                input, velmora::TranscriptionAudioChannelSelection::standardMonoMix);
        state.PauseTiming();
        std::filesystem::remove(output);
        state.ResumeTiming();
    }
    realTimeCounter(state);
    state.counters["peakResidentMB"] = peakResidentMegabytes();
}
BENCHMARK(converterOfHourLongStereoAac)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void ffmpegCommandOfHourLongStereoAac(benchmark::State& state) {
    const std::filesystem::path input = hourOfStereoAac();
    const std::filesystem::path output = folder().path() / "ffmpeg.wav";
    for (auto _ : state) {
        run({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-i", input.string(), "-ac", "1",
             "-ar", "16000", "-c:a", "pcm_f32le", output.string()});
    }
    std::filesystem::remove(output);
    realTimeCounter(state);
}
BENCHMARK(ffmpegCommandOfHourLongStereoAac)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    pinToOneCore();
    hourOfStereoAac();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
