// Converting an hour-long stereo 48 kHz AAC recording (the usual meeting
// import) to the 16 kHz mono float WAV the engines read, beside the ffmpeg
// command doing the same conversion. Both run on one core: the process is
// pinned to one CPU before anything starts, and the ffmpeg child inherits
// that. The converter must run at least 200 times faster than real time and
// within 0.75 times the command's time. "xRealTime" is seconds of audio per
// second of wall time; "peakResidentMB" shows that the converter streams
// (the decoded hour alone would take 1.4 GB). converterBesideFfmpeg runs the
// two in turn, so that both see the same load, and reports the least and
// median milliseconds of each and the ratio of the medians ("ratio", to be
// at most "budget").

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Support/Process/HeapTuning.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

using dantrel::bench::BenchmarkFolder;
using dantrel::bench::peakResidentMegabytes;
using dantrel::bench::pinToOneCore;
using dantrel::bench::run;
using dantrel::bench::Timings;

// An hour; a minute in a smoke run.
const double recordingSeconds = dantrel::bench::BenchmarkRun::measuredOrSmoke(3'600.0, 60.0);

const BenchmarkFolder& folder() {
    static const BenchmarkFolder instance("dantrel-converter-bench");
    return instance;
}

// Speech-band tones with a little noise on each channel, made once: a
// minute is encoded and its packets repeated sixty times, which decodes
// at the same cost as an hour encoded whole (encoding the hour itself takes minutes).
const std::filesystem::path& hourOfStereoAac() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path minute = folder().path() / "minute.m4a";
        const std::filesystem::path path = folder().path() / "meeting.m4a";
        std::fprintf(stderr, "Encoding an hour of stereo 48 kHz AAC with ffmpeg...\n");
        run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "aevalsrc=0.3*sin(2*PI*220*t)+0.02*(random(0)-0.5)|"
             "0.2*sin(2*PI*330*t)+0.02*(random(1)-0.5):s=48000:d=60",
             "-c:a", "aac", "-b:a", "128k", minute.string()});
        run({"ffmpeg", "-v", "error", "-y", "-stream_loop",
             std::to_string(int(recordingSeconds / 60) - 1), "-i", minute.string(), "-c", "copy",
             path.string()});
        std::filesystem::remove(minute);
        return path;
    }();
    return file;
}

void realTimeCounter(benchmark::State& state) {
    state.counters["xRealTime"] =
        benchmark::Counter(recordingSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

std::filesystem::path convertHour() {
    const velmora::AudioFileConverter converter{};
    return converter.convertSynchronously(
        hourOfStereoAac(), velmora::TranscriptionAudioChannelSelection::standardMonoMix);
}

void ffmpegConvertHour(const std::filesystem::path& output) {
    run({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-i", hourOfStereoAac().string(), "-ac",
         "1", "-ar", "16000", "-c:a", "pcm_f32le", output.string()});
}

void converterOfHourLongStereoAac(benchmark::State& state) {
    for (auto _ : state) {
        const std::filesystem::path output = convertHour();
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
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void ffmpegCommandOfHourLongStereoAac(benchmark::State& state) {
    const std::filesystem::path output = folder().path() / "ffmpeg.wav";
    for (auto _ : state) {
        ffmpegConvertHour(output);
    }
    std::filesystem::remove(output);
    realTimeCounter(state);
}
BENCHMARK(ffmpegCommandOfHourLongStereoAac)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

void converterBesideFfmpeg(benchmark::State& state) {
    const std::filesystem::path ffmpegOutput = folder().path() / "ffmpeg.wav";
    Timings converter;
    Timings ffmpeg;
    for (auto _ : state) {
        std::filesystem::path output;
        converter.time([&] { output = convertHour(); });
        std::filesystem::remove(output);
        ffmpeg.time([&] { ffmpegConvertHour(ffmpegOutput); });
        std::filesystem::remove(ffmpegOutput);
    }
    state.counters["converter_min_ms"] = converter.minimum();
    state.counters["converter_median_ms"] = converter.median();
    state.counters["ffmpeg_min_ms"] = ffmpeg.minimum();
    state.counters["ffmpeg_median_ms"] = ffmpeg.median();
    state.counters["ratio"] = converter.median() / ffmpeg.median();
    state.counters["budget"] = 0.75;
}
BENCHMARK(converterBesideFfmpeg)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(5));

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    // The process set up as the program sets itself up.
    velmora::HeapTuning::applyAtStart();
    pinToOneCore();
    hourOfStereoAac();
    return dantrel::bench::BenchmarkRun::runSelected();
}
