#pragma once

// The timing loop the speech-synthesis benchmarks share.

#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>

namespace dantrel::bench {

// Times `work` once an iteration after `warmUps` untimed runs (TorchScript
// profiles and optimises a module over its first runs), and reports as
// "RTF" the seconds of speech `audioSeconds` long work makes per second. A
// smoke run leaves the warm-up runs out.
template <typename Work>
void measureSynthesis(benchmark::State& state, int warmUps, double audioSeconds, Work work) {
    for (int run = 0; run < BenchmarkRun::measuredOrSmoke(warmUps, 0); ++run) {
        work();
    }
    for (auto _ : state) {
        work();
    }
    state.counters["RTF"] = benchmark::Counter(
        audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace dantrel::bench
