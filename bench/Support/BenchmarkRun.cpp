#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace dantrel::bench {
namespace {

constexpr std::string_view smokeFlag = "--smoke";
constexpr std::string_view formatFlag = "--benchmark_format=";
constexpr std::string_view repetitionsFlag = "--benchmark_repetitions=";

// The arguments the process was started with, as the kernel keeps them.
std::vector<std::string> processArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = std::min(all.find('\0', start), all.size());
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

// What a skipped benchmark's message begins with (this Google Benchmark has
// no skip of its own beside SkipWithError).
constexpr std::string_view skippedPrefix = "skipped: ";

// A display reporter that also notes whether any benchmark reported an error
// (state.SkipWithError), which Google Benchmark prints but does not count;
// a benchmark skipped for a missing prerequisite is none.
template <typename Reporter>
class ErrorNotingReporter final : public Reporter {
public:
    using Reporter::Reporter;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        for (const benchmark::BenchmarkReporter::Run& run : runs) {
            if (run.error_occurred && !run.error_message.starts_with(skippedPrefix)) {
                failedBenchmarks_.push_back(run.benchmark_name());
            }
        }
        Reporter::ReportRuns(runs);
    }

    const std::vector<std::string>& failedBenchmarks() const { return failedBenchmarks_; }

private:
    std::vector<std::string> failedBenchmarks_;
};

template <typename Reporter, typename... Arguments>
int runWith(Arguments... arguments) {
    ErrorNotingReporter<Reporter> reporter(arguments...);
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& name : reporter.failedBenchmarks()) {
        std::fprintf(stderr, "benchmark %s reported an error\n", name.c_str());
    }
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark matched the filter\n");
        return 1;
    }
    return reporter.failedBenchmarks().empty() ? 0 : 1;
}

// The display format the flags ask for: console unless --benchmark_format
// names json (Google Benchmark's CSV display is deprecated).
std::string displayFormat() {
    std::string format = "console";
    for (const std::string& argument : processArguments()) {
        if (argument.starts_with(formatFlag)) {
            format = argument.substr(formatFlag.size());
        }
    }
    return format;
}

} // namespace

bool BenchmarkRun::isSmoke() {
    static const bool smoke = [] {
        const std::vector<std::string> arguments = processArguments();
        return std::find(arguments.begin(), arguments.end(), smokeFlag) != arguments.end();
    }();
    return smoke;
}

std::int64_t BenchmarkRun::iterations(std::int64_t measured) {
    return measuredOrSmoke<std::int64_t>(measured, 1);
}

int BenchmarkRun::repetitions(int measured) {
    if (!isSmoke()) {
        return measured;
    }
    // An explicit count overrides Google Benchmark's flag: a smoke run
    // started with --benchmark_repetitions repeats as often as it asks.
    int asked = 1;
    for (const std::string& argument : processArguments()) {
        if (argument.starts_with(repetitionsFlag)) {
            asked = std::max(1, std::atoi(argument.c_str() + repetitionsFlag.size()));
        }
    }
    return asked;
}

std::chrono::milliseconds BenchmarkRun::wait(std::chrono::milliseconds measured) {
    constexpr std::chrono::milliseconds smokeWait = std::chrono::seconds(1);
    return isSmoke() ? std::min(measured, smokeWait) : measured;
}

std::vector<std::int64_t> BenchmarkRun::sizes(std::initializer_list<std::int64_t> measured) {
    if (isSmoke() && measured.size() > 0) {
        return {std::min(measured)};
    }
    return measured;
}

std::vector<std::int64_t> BenchmarkRun::sizes(std::initializer_list<std::int64_t> measured,
                                              std::int64_t smoke) {
    if (isSmoke()) {
        return {smoke};
    }
    return measured;
}

namespace {

std::filesystem::path& runTemporaryFolder() {
    static std::filesystem::path folder;
    return folder;
}

void removeRunTemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(runTemporaryFolder(), ignored);
}

constexpr const char* runFolderVariable = "DANTREL_BENCH_RUN_FOLDER";

// What a benchmark writes under the temporary folder stays in a folder of
// this run's own, removed at exit: runs by other users or at the same time
// never meet the same file names.
bool useRunTemporaryFolder() {
    // A benchmark's own child processes share their parent's folder.
    if (std::getenv(runFolderVariable) != nullptr) {
        return true;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dantrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot create the run's temporary folder");
        return false;
    }
    runTemporaryFolder() = pattern;
    ::setenv("TMPDIR", pattern.c_str(), 1);
    ::setenv(runFolderVariable, pattern.c_str(), 1);
    std::atexit(removeRunTemporaryFolder);
    return true;
}

} // namespace

bool BenchmarkRun::initialize(int& argc, char** argv) {
    if (!useRunTemporaryFolder()) {
        return false;
    }
    static std::string leastTimeFlag = "--benchmark_min_time=0";
    // Google Benchmark reads the arguments in place: the smoke flag is taken
    // out, and the least measuring time put last so that it wins.
    static std::vector<char*> arguments;
    arguments.assign(argv, argv + argc);
    std::erase_if(arguments, [](const char* argument) { return argument == smokeFlag; });
    if (isSmoke()) {
        arguments.push_back(leastTimeFlag.data());
    }
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return false;
    }
    argc = count;
    std::copy(arguments.begin(), arguments.begin() + count + 1, argv);
    return true;
}

void BenchmarkRun::skip(benchmark::State& state, const std::string& reason) {
    state.SkipWithError((std::string(skippedPrefix) + reason).c_str());
}

int BenchmarkRun::runSelected() {
    const std::string format = displayFormat();
    if (format == "json") {
        return runWith<benchmark::JSONReporter>();
    }
    const bool colour = isatty(STDOUT_FILENO) == 1;
    return runWith<benchmark::ConsoleReporter>(colour ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
}

int BenchmarkRun::main(int argc, char** argv) {
    if (!initialize(argc, argv)) {
        return 1;
    }
    return runSelected();
}

} // namespace dantrel::bench
