// One dictation's decode (five seconds of audio, the generated tiny Whisper
// model) while other programs keep the cores busy: none, half of them or
// all of them run a spinning process beside it. Each decode runs in a child
// process of this program, so that the OpenMP runtime there starts with the
// waiting policy under test:
// - former: the runtime's default waits (spinning up to GOMP_SPINCOUNT
//   300000, what it does when nothing is set) with the available cores but
//   one;
// - program: what the program itself sets up before its first decode (the
//   policy chosen as it loads, by the library linked for that) and its
//   thread count rule;
// - passive/threads:N and spinning/threads:N: the program's waits and the
//   runtime's default ones with N threads, to compare thread counts and
//   policies on this machine.
// Only the decode is timed (manual time); the busy processes are started
// after the child has loaded the model and decoded once. Compare the medians
// of each busy:N row with its busy:0 row, on as many cores as the program
// may use (taskset -c ... picks them):
//   WhisperDecodeUnderLoadBenchmark --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true

#include "Support/BenchmarkRun.h"
#include "Support/BusyCores.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperLog.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using dantrel::bench::BusyCores;

constexpr int sampleRate = 16000;
constexpr const char* childFlag = "--decode-child";

int availableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&cpus));
}

std::vector<float> fiveSecondsOfTone() {
    std::vector<float> samples(std::size_t{5} * sampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.5F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                        static_cast<double>(i) / sampleRate));
    }
    return samples;
}

std::string modelPath() {
    if (const char* named = std::getenv("DANTREL_BENCH_WHISPER_MODEL")) {
        return named;
    }
    return (std::filesystem::temp_directory_path() / "dantrel-bench-ggml-hello.bin").string();
}

struct RawContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};

// The child: loads the model as the program does, decodes once, then
// decodes once for every line read from standard input and answers with the
// decode's milliseconds.
int decodeOnRequest(int threads) {
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    contextParams.flash_attn = true;
    const std::unique_ptr<whisper_context, RawContextDeleter> context(
        whisper_init_from_file_with_params(modelPath().c_str(), contextParams));
    if (!context) {
        return 1;
    }
    const velmora::WhisperAdvancedParams advanced;
    const velmora::WhisperDecodingParameters parameters(QStringLiteral("en"), true, advanced,
                                                        nullptr, threads);
    const std::vector<float> samples = fiveSecondsOfTone();
    const auto decode = [&] {
        return whisper_full(context.get(), parameters.params(), samples.data(),
                            static_cast<int>(samples.size())) == 0;
    };
    if (!decode()) {
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string request;
    while (std::getline(std::cin, request)) {
        const auto start = std::chrono::steady_clock::now();
        if (!decode()) {
            return 1;
        }
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        std::cout << elapsed.count() << std::endl;
    }
    return 0;
}

enum class Waits { runtimeDefault, asTheProgramSets };

// A child of this program that decodes on request, started with the waiting
// policy under test.
class DecoderProcess {
public:
    DecoderProcess(int threads, Waits waits) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
        pid_ = fork();
        if (pid_ < 0) {
            throw std::system_error(errno, std::generic_category(), "fork");
        }
        if (pid_ == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            unsetenv("OMP_WAIT_POLICY");
            unsetenv("GOMP_SPINCOUNT");
            if (waits == Waits::runtimeDefault) {
                // What libgomp does when no policy is named, stated so that the
                // program's set-up leaves it alone.
                setenv("GOMP_SPINCOUNT", "300000", 1);
            }
            const std::string threadText = std::to_string(threads);
            const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
            execl(self.c_str(), self.c_str(), childFlag, threadText.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        requests_ = fdopen(toChild[1], "w");
        answers_ = fdopen(fromChild[0], "r");
        if (readLine() != "ready") {
            throw std::runtime_error("the decoding child did not start");
        }
    }
    ~DecoderProcess() {
        std::fclose(requests_);
        std::fclose(answers_);
        waitpid(pid_, nullptr, 0);
    }
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    double decodeSeconds() {
        std::fputs("decode\n", requests_);
        std::fflush(requests_);
        return std::stod(readLine()) / 1000.0;
    }

private:
    std::string readLine() {
        char line[128];
        if (std::fgets(line, sizeof(line), answers_) == nullptr) {
            throw std::runtime_error("the decoding child ended");
        }
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }

    pid_t pid_ = -1;
    std::FILE* requests_ = nullptr;
    std::FILE* answers_ = nullptr;
};

void decodeBeside(benchmark::State& state, int busyCores, int threads, Waits waits) {
    try {
        DecoderProcess decoder(threads, waits);
        const BusyCores busy(busyCores);
        for (auto _ : state) {
            state.SetIterationTime(decoder.decodeSeconds());
        }
        state.counters["threads"] = threads;
        state.counters["busy cores"] = busyCores;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Every row beside none, half and all of the cores busy; a smoke run has
// one core busy beside each decode, on one thread where the row names them.
void registerBenchmarks() {
    using dantrel::bench::BenchmarkRun;
    const int cores = availableCores();
    const int formerThreads = std::max(1, cores - 1);
    const int programThreads = velmora::WhisperDecodingParameters::decodingThreadCount();
    std::vector<int> busyCounts{0};
    if (cores / 2 > 0) {
        busyCounts.push_back(cores / 2);
    }
    busyCounts.push_back(cores);
    if (BenchmarkRun::isSmoke()) {
        busyCounts = {1};
    }
    const int mostThreads = BenchmarkRun::measuredOrSmoke(cores, 1);
    const auto add = [](const std::string& name, int busyCores, int threads, Waits waits) {
        benchmark::RegisterBenchmark(
            (name + "/busy:" + std::to_string(busyCores)).c_str(),
            [=](benchmark::State& state) { decodeBeside(state, busyCores, threads, waits); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    };
    for (const int busyCores : busyCounts) {
        add("former", busyCores, formerThreads, Waits::runtimeDefault);
        add("program", busyCores, programThreads, Waits::asTheProgramSets);
    }
    for (int threads = 1; threads <= mostThreads; threads *= 2) {
        for (const int busyCores : busyCounts) {
            add("passive/threads:" + std::to_string(threads), busyCores, threads,
                Waits::asTheProgramSets);
            add("spinning/threads:" + std::to_string(threads), busyCores, threads,
                Waits::runtimeDefault);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], childFlag) == 0) {
        velmora::routeWhisperLogging();
        return decodeOnRequest(std::atoi(argv[2]));
    }
    velmora::routeWhisperLogging();
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    // In the run's own temporary folder, which the decoding children share.
    if (!std::getenv("DANTREL_BENCH_WHISPER_MODEL")) {
        dantrel::test::GgmlWhisperModelWriter().write(modelPath());
    }
    registerBenchmarks();
    benchmark::AddCustomContext("available cores", std::to_string(availableCores()));
    benchmark::AddCustomContext(
        "program's decoding threads",
        std::to_string(velmora::WhisperDecodingParameters::decodingThreadCount()));
    return dantrel::bench::BenchmarkRun::runSelected();
}
