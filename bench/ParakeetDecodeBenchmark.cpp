// Parakeet v3 on real speech, through the package, beside the reference
// model and the Whisper decoders on the same files: the suite's espeak-ng
// dictation sentences joined into passages of 10 and 60 s (16 kHz WAV, as a
// dictation records). Every peer gets the same file, English and the same
// number of threads: the processors this benchmark may run on ("threads" in
// the context; run it under taskset to choose them):
//
// - BM_Decode/WhisperCli/<model>/seconds:S: whisper.cpp's own program,
//   base.en and small, greedy with timestamps, timed by its own report (the
//   process's start and the model's load left out);
// - BM_Decode/FasterWhisper/<model>/int8/seconds:S: faster-whisper
//   (Tests/RealSpeech/peer_timing.py), greedy, CTranslate2 at int8, the
//   model loaded before the timed decodes;
// - BM_Decode/ParakeetReference/seconds:S: transformers' ParakeetForTDT on
//   the publisher's checkpoint (Tests/RealSpeech/parakeet_peer_timing.py),
//   greedy, float32, torch's thread pools set to the same count; its load
//   ("model_load_ms"), its resident size after the load
//   ("resident_after_load_mb") and its peak over the load and the decodes
//   ("peak_resident_mb") are counters;
// - BM_Decode/Parakeet/seconds:S: the program's path: the file through
//   AsrManager on the model folder converted from that checkpoint, LibTorch
//   left at the threads it picks itself, as it is for a user
//   ("threads_started": the threads the process has after the warm-up
//   decode beyond those it started with, the pools LibTorch and its BLAS
//   keep). Registered after the peers of its length, it reports its
//   median over each peer's ("vs_<peer>": above 1 is slower than the peer)
//   and its real-time factor ("rtf": decode seconds per second of audio);
// - BM_ModelLoad/Parakeet: AsrModels::load of the four models and the
//   manager taking them, with the process's resident size after the load
//   ("resident_after_load_mb") and what the load added ("load_growth_mb").
//
// Each decode's word error rate against what was said ("wer") shows the
// decoders heard the same. A decoder whose files are missing is skipped with
// the reason: the Whisper files come from the suite's RealSpeechWeights
// setup, the checkpoint, its reference and the model folder from its Parakeet
// setup. Only one model is loaded at a time: the package's models are loaded
// by its own benchmarks and released at their end, while the peers run in
// processes of their own.

#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/ParakeetRealSpeech.h"
#include "Support/PeerDecoders.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/SpokenPassages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using dantrel::bench::BenchmarkRun;
using dantrel::bench::ParakeetRealSpeech;
using dantrel::bench::PeerDecoders;
using dantrel::bench::SpokenPassages;
using dantrel::test::RealSpeechCache;
using dantrel::test::SpokenPassage;

const QString english = QStringLiteral("en");

dantrel::bench::BenchmarkFolder& folder() {
    static dantrel::bench::BenchmarkFolder made("dantrel-bench-parakeet-decode");
    return made;
}

const SpokenPassage* passage(benchmark::State& state, int seconds) {
    static SpokenPassages passages(folder().path());
    return passages.passage(state, seconds);
}

// The processors this process may run on: every peer's thread count.
int threads() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof(cpus), &cpus);
    return std::max(CPU_COUNT(&cpus), 1);
}

int threadsOfProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// The process's threads before any benchmark ran (main sets it): the
// package's thread pools outlive the benchmark that made them.
int& threadsAtStart() {
    static int count = 0;
    return count;
}

// A decode's seconds, kept for the median.
void keep(dantrel::bench::Timings& timings, double seconds) {
    timings.add(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
}

double medianSeconds(const dantrel::bench::Timings& timings) {
    return timings.median() / 1000.0;
}

// The median decode seconds of each peer measured so far in this run, by
// peer and passage length, for the program's ratios.
std::map<std::pair<std::string, int>, double>& peerMedians() {
    static std::map<std::pair<std::string, int>, double> medians;
    return medians;
}

// A missing file, named with the setup that makes it; empty when all are
// there.
std::string missing(const QStringList& paths) {
    return RealSpeechCache::missing(paths).toStdString();
}

void decodeWithWhisperCli(benchmark::State& state, const QString& model, int seconds) {
    if (const std::string absent =
            missing({RealSpeechCache::whisperCli(),
                     RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model)});
        !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    QString heard;
    dantrel::bench::Timings timings;
    for (auto _ : state) {
        const dantrel::bench::WhisperCliDecode decode =
            PeerDecoders::decodeWithWhisperCli(model, spoken->wavPath, threads(), english);
        if (decode.milliseconds < 0) {
            state.SkipWithError(decode.error.toStdString().c_str());
            return;
        }
        heard = decode.text;
        keep(timings, decode.milliseconds / 1000.0);
        state.SetIterationTime(decode.milliseconds / 1000.0);
    }
    peerMedians()[{"whisper_cli_" + model.toStdString(), seconds}] = medianSeconds(timings);
    SpokenPassages::reportWordErrorRate(state, *spoken, heard);
}

// A timing script's decodes as the benchmark's iterations.
void reportPeerTiming(benchmark::State& state, const dantrel::bench::PeerTimingReport& timing,
                      const SpokenPassage& spoken, const std::string& peer, int seconds) {
    if (!timing.error.isEmpty()) {
        state.SkipWithError(timing.error.toStdString().c_str());
        return;
    }
    dantrel::bench::Timings timings;
    std::size_t index = 0;
    for (auto _ : state) {
        keep(timings, timing.decodeSeconds.at(index));
        state.SetIterationTime(timing.decodeSeconds.at(index++));
    }
    peerMedians()[{peer, seconds}] = medianSeconds(timings);
    state.counters["model_load_ms"] = timing.loadSeconds * 1000;
    SpokenPassages::reportWordErrorRate(state, spoken, timing.text);
}

void decodeWithFasterWhisper(benchmark::State& state, const QString& model, int seconds) {
    const QString computeType = QStringLiteral("int8");
    if (const std::string absent =
            missing({RealSpeechCache::python(), RealSpeechCache::fasterWhisperModel(model)});
        !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    const dantrel::bench::PeerTimingReport timing = PeerDecoders::timeFasterWhisper(
        model, spoken->wavPath, threads(), computeType, int(state.max_iterations), english);
    reportPeerTiming(state, timing, *spoken,
                     "faster_whisper_" + model.toStdString() + "_" + computeType.toStdString(),
                     seconds);
}

void decodeWithReference(benchmark::State& state, int seconds) {
    if (const std::string absent = ParakeetRealSpeech::referenceMissing(); !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    const QString checkpoint = ParakeetRealSpeech::checkpointFolder();
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    const int repetitions = int(state.max_iterations);
    const dantrel::bench::PeerTimingReport timing = PeerDecoders::runTimingScript(
        ParakeetRealSpeech::referencePython(),
        RealSpeechCache::script(QStringLiteral("parakeet_peer_timing.py")),
        {checkpoint, spoken->wavPath, QString::number(threads()), QString::number(repetitions)},
        repetitions);
    reportPeerTiming(state, timing, *spoken, "reference", seconds);
    if (timing.error.isEmpty()) {
        for (const char* const field : {"resident_after_load_mb", "peak_resident_mb"}) {
            state.counters[field] = timing.report.value(QLatin1String(field)).toDouble();
        }
    }
}

std::filesystem::path packageModelFolder() {
    return ParakeetRealSpeech::modelFolder().toStdString();
}

// Why the converted model folder cannot be loaded; empty when it is complete.
std::string packageModelsMissing() {
    if (kestrune::AsrModels::modelsExist(packageModelFolder(), kestrune::AsrModelVersion::v3,
                                         kestrune::ParakeetEncoderPrecision::int8)) {
        return {};
    }
    return "the converted Parakeet v3 model folder is missing: " + packageModelFolder().string() +
           "; the setup test ParakeetModelFolder converts it from the publisher's checkpoint";
}

// The package's v3 models from the converted folder, as the engine loads
// them.
kestrune::AsrModels loadPackageModels() {
    return kestrune::AsrModels::load(packageModelFolder(), std::nullopt,
                                     kestrune::AsrModelVersion::v3,
                                     kestrune::ParakeetEncoderPrecision::int8);
}

void decodeWithPackageOrThrow(benchmark::State& state, int seconds) {
    if (const std::string absent = packageModelsMissing(); !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    const SpokenPassage* const spoken = passage(state, seconds);
    if (spoken == nullptr) {
        return;
    }
    kestrune::AsrManager manager(kestrune::ASRConfig::defaults());
    manager.loadModels(loadPackageModels());
    const std::filesystem::path audio = spoken->wavPath.toStdString();
    const auto transcribe = [&manager, &audio] {
        kestrune::TdtDecoderState decoderState =
            kestrune::TdtDecoderState::make(manager.decoderLayerCount());
        return manager.transcribe(audio, decoderState, kestrune::Language::english);
    };
    // The first decode makes LibTorch's thread pools and the shared arrays:
    // a warm-up, as the peers have theirs.
    transcribe();
    state.counters["threads_started"] = threadsOfProcess() - threadsAtStart();
    std::string heard;
    dantrel::bench::Timings timings;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        heard = transcribe().text;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        timings.add(elapsed);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    const double own = medianSeconds(timings);
    state.counters["rtf"] = own / seconds;
    for (const auto& [peer, peerSeconds] : peerMedians()) {
        if (peer.second == seconds && peerSeconds > 0) {
            state.counters["vs_" + peer.first] = own / peerSeconds;
        }
    }
    SpokenPassages::reportWordErrorRate(state, *spoken, QString::fromStdString(heard));
}

void loadPackageOrThrow(benchmark::State& state) {
    if (const std::string absent = packageModelsMissing(); !absent.empty()) {
        BenchmarkRun::skip(state, absent);
        return;
    }
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dantrel::bench::releaseFreedHeap();
        before = dantrel::bench::residentMegabytes();
        state.ResumeTiming();
        auto manager = std::make_unique<kestrune::AsrManager>(kestrune::ASRConfig::defaults());
        manager->loadModels(loadPackageModels());
        state.PauseTiming();
        after = dantrel::bench::residentMegabytes();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["resident_after_load_mb"] = after;
    state.counters["load_growth_mb"] = after - before;
}

// A failure of the package (a model that does not load, a decode that
// throws) ends the benchmark with an error, as it would fail a user's take.
template <typename Work>
void reportingFailures(benchmark::State& state, const Work& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("Parakeet failed: ") + failure.what()).c_str());
    }
}

void decodeWithPackage(benchmark::State& state, int seconds) {
    reportingFailures(state, [&] { decodeWithPackageOrThrow(state, seconds); });
}

void loadPackage(benchmark::State& state) {
    reportingFailures(state, [&] { loadPackageOrThrow(state); });
}

template <typename Work>
void add(const std::string& name, Work work, std::int64_t iterations) {
    benchmark::RegisterBenchmark(name.c_str(), work)
        ->Iterations(BenchmarkRun::iterations(iterations))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void registerBenchmarks() {
    const std::vector<QString> whisperModels{QStringLiteral("base.en"), QStringLiteral("small")};
    for (const std::int64_t length : BenchmarkRun::sizes({10, 60})) {
        const int seconds = int(length);
        const std::string tag = "seconds:" + std::to_string(seconds);
        const std::int64_t iterations = seconds <= 10 ? 5 : 3;
        for (const QString& model : whisperModels) {
            add(
                "BM_Decode/WhisperCli/" + model.toStdString() + "/" + tag,
                [model, seconds](benchmark::State& state) {
                    decodeWithWhisperCli(state, model, seconds);
                },
                iterations);
        }
        for (const QString& model : whisperModels) {
            add(
                "BM_Decode/FasterWhisper/" + model.toStdString() + "/int8/" + tag,
                [model, seconds](benchmark::State& state) {
                    decodeWithFasterWhisper(state, model, seconds);
                },
                iterations);
        }
        add(
            "BM_Decode/ParakeetReference/" + tag,
            [seconds](benchmark::State& state) { decodeWithReference(state, seconds); },
            iterations);
        add(
            "BM_Decode/Parakeet/" + tag,
            [seconds](benchmark::State& state) { decodeWithPackage(state, seconds); }, iterations);
    }
    benchmark::RegisterBenchmark("BM_ModelLoad/Parakeet", loadPackage)
        ->Iterations(BenchmarkRun::iterations(3))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The LibTorch back end of this build, which the models run in.
    setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 0);
    if (!BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    threadsAtStart() = threadsOfProcess();
    registerBenchmarks();
    benchmark::AddCustomContext("threads", std::to_string(threads()));
    benchmark::AddCustomContext(
        "precision",
        "Parakeet: the program as converted, the reference float32; whisper.cpp: ggml f16 "
        "weights; faster-whisper: int8");
    return BenchmarkRun::runSelected();
}
