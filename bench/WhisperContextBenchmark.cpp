// One decode of five seconds of audio with the generated tiny Whisper model:
// through WhisperContext (lock, parameters built from the advanced settings,
// output collected into Qt strings), and through whisper.cpp directly with
// the same context and decoding parameters and the segments read back as C
// strings. The difference is what the bridge costs; it should stay under 2%.
//
// The model is written at start-up by the test model writer, or read from
// the file named by DANTREL_BENCH_WHISPER_MODEL. Compare the medians of
//   WhisperContextBenchmark --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true
//
// BM_DecodeBesideBusyCores/threads:T/busy:B: the same decode with the
// program's own decoding parameters and T threads (what the program chooses
// on the whole machine, or fewer where fewer cores are given), on an idle set of cores (B = 0) and
// with all of them but two kept busy by spinning processes. How the decoding
// threads wait for each other is the OpenMP runtime's policy, read as the
// program loads: run the program once as it is (the policy it chooses
// itself), and to compare once each with OMP_WAIT_POLICY=passive and with
// GOMP_SPINCOUNT=300000 (the runtime's spinning default), pinned to the same
// cores (taskset -c ...).

#include "Support/BenchmarkRun.h"
#include "Support/BusyCores.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperLog.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <whisper.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int sampleRate = 16000;

std::vector<float> fiveSecondsOfTone() {
    std::vector<float> samples(std::size_t{5} * sampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                        static_cast<double>(i) / sampleRate));
    }
    return samples;
}

// The model file the benchmarks decode with, written once into the temporary
// folder unless one is named.
const std::string& modelPath() {
    static const std::string path = [] {
        if (const char* named = std::getenv("DANTREL_BENCH_WHISPER_MODEL")) {
            return std::string(named);
        }
        const std::filesystem::path written =
            std::filesystem::temp_directory_path() / "dantrel-bench-ggml-hello.bin";
        dantrel::test::GgmlWhisperModelWriter().write(written);
        return written.string();
    }();
    return path;
}

struct RawContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};

// whisper.cpp driven by hand, as the bridge drives it: default context
// parameters with GPU use and flash attention, greedy decoding with
// timestamps and the previous text as context, non-speech tokens
// suppressed, the bridge's thread count, printing off, English.
void BM_DirectWhisperFull(benchmark::State& state) {
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    contextParams.flash_attn = true;
    const std::unique_ptr<whisper_context, RawContextDeleter> context(
        whisper_init_from_file_with_params(modelPath().c_str(), contextParams));
    if (!context) {
        state.SkipWithError("whisper.cpp could not load the model");
        return;
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = velmora::WhisperDecodingParameters::decodingThreadCount();
    params.no_context = false;
    params.no_timestamps = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.suppress_nst = true;
    params.language = "en";
    const std::vector<float> samples = fiveSecondsOfTone();

    for (auto _ : state) {
        if (whisper_full(context.get(), params, samples.data(), static_cast<int>(samples.size())) !=
            0) {
            state.SkipWithError("whisper_full failed");
            return;
        }
        std::string text;
        std::int64_t lastEnd = 0;
        const int segments = whisper_full_n_segments(context.get());
        for (int i = 0; i < segments; ++i) {
            text += whisper_full_get_segment_text(context.get(), i);
            lastEnd = whisper_full_get_segment_t1(context.get(), i);
        }
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(lastEnd);
        benchmark::DoNotOptimize(whisper_full_lang_id(context.get()));
    }
}
BENCHMARK(BM_DirectWhisperFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WhisperContextDecode(benchmark::State& state) {
    const auto context =
        velmora::WhisperContext::createContextSynchronously(QString::fromStdString(modelPath()));
    const std::vector<float> samples = fiveSecondsOfTone();
    const velmora::WhisperAdvancedParams advanced;
    const std::optional<QString> language = QStringLiteral("en");

    for (auto _ : state) {
        auto output = context->fullTranscribeDetailed(samples, language, true, advanced, nullptr);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_WhisperContextDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

int availableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&cpus));
}

void decodeBesideBusyCores(benchmark::State& state, int threads, int busyCores) {
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    contextParams.flash_attn = true;
    const std::unique_ptr<whisper_context, RawContextDeleter> context(
        whisper_init_from_file_with_params(modelPath().c_str(), contextParams));
    if (!context) {
        state.SkipWithError("whisper.cpp could not load the model");
        return;
    }
    const velmora::WhisperAdvancedParams advanced;
    const velmora::WhisperDecodingParameters parameters(QStringLiteral("en"), true, advanced,
                                                        nullptr, threads);
    const std::vector<float> samples = fiveSecondsOfTone();
    const auto decode = [&] {
        return whisper_full(context.get(), parameters.params(), samples.data(),
                            static_cast<int>(samples.size())) == 0;
    };
    // The first decode starts the runtime's threads; the busy processes
    // start after it.
    if (!decode()) {
        state.SkipWithError("whisper_full failed");
        return;
    }
    const dantrel::bench::BusyCores busy(busyCores);
    for (auto _ : state) {
        if (!decode()) {
            state.SkipWithError("whisper_full failed");
            return;
        }
    }
}

void registerDecodesBesideBusyCores() {
    const int cores = availableCores();
    // What the program would choose on the whole machine, on the cores given.
    const int wholeMachine = static_cast<int>(std::thread::hardware_concurrency());
    const int threads =
        std::min(cores, velmora::WhisperDecodingParameters::decodingThreadCount(wholeMachine));
    for (const int busyCores : {0, std::max(0, cores - 2)}) {
        benchmark::RegisterBenchmark(
            ("BM_DecodeBesideBusyCores/threads:" + std::to_string(threads) +
             "/busy:" + std::to_string(busyCores))
                .c_str(),
            [=](benchmark::State& state) { decodeBesideBusyCores(state, threads, busyCores); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (cores <= 2) {
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // whisper.cpp's own messages go to their logging category, off by default.
    velmora::routeWhisperLogging();
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    registerDecodesBesideBusyCores();
    benchmark::AddCustomContext("whisper.cpp system info", whisper_print_system_info());
    for (const char* variable : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
        const char* value = std::getenv(variable);
        benchmark::AddCustomContext(variable, value != nullptr ? value : "(unset)");
    }
    benchmark::AddCustomContext(
        "decoding threads",
        std::to_string(velmora::WhisperDecodingParameters::decodingThreadCount()));
    return dantrel::bench::BenchmarkRun::runSelected();
}
