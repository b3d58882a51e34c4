#pragma once

// How one run of a benchmark program measures: in full, or as a smoke run
// (started with --smoke), in which every benchmark runs once, at its smallest
// size, so that a benchmark that no longer starts or reaches its anchor is
// seen at once. Every benchmark program ends through BenchmarkRun::main, or
// through initialize and runSelected where it sets itself up in between.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace benchmark {
class State;
} // namespace benchmark

namespace dantrel::bench {

class BenchmarkRun {
public:
    // Whether the program was started with --smoke. Read from the process's
    // own command line, so registrations made before main can ask.
    static bool isSmoke();

    // The measured value, or the smoke one in a smoke run: the counts,
    // sizes and durations of what a benchmark sets up and repeats.
    template <typename Value>
    static Value measuredOrSmoke(Value measured, Value smoke) {
        return isSmoke() ? smoke : measured;
    }
    // An explicit iteration count; one in a smoke run.
    static std::int64_t iterations(std::int64_t measured);
    // An explicit repetition count; in a smoke run the one
    // --benchmark_repetitions asks for, one without it.
    static int repetitions(int measured);
    // A wait a benchmark measures over or settles for (an idle window, a
    // pause before measuring); at most a second in a smoke run.
    static std::chrono::milliseconds wait(std::chrono::milliseconds measured);
    // The sizes a benchmark is measured at; the smallest alone in a smoke run.
    static std::vector<std::int64_t> sizes(std::initializer_list<std::int64_t> measured);
    // The sizes a benchmark is measured at; `smoke` alone in a smoke run,
    // where even the smallest of them takes long to set up.
    static std::vector<std::int64_t> sizes(std::initializer_list<std::int64_t> measured,
                                           std::int64_t smoke);

    // Reads Google Benchmark's flags and --smoke (a smoke run also sets the
    // least measuring time to none, so each benchmark runs one iteration).
    // False, after naming it, when a flag is not known.
    static bool initialize(int& argc, char** argv);
    // Leaves out the rest of a benchmark whose prerequisite this run does
    // not have (another build to compare with, a cache): shown with the
    // reason like an error, but no failure of the program.
    static void skip(benchmark::State& state, const std::string& reason);
    // Runs the benchmarks the flags select and returns the program's exit
    // status: non-zero when one of them reported an error or none ran.
    static int runSelected();
    // initialize, then runSelected.
    static int main(int argc, char** argv);
};

} // namespace dantrel::bench
