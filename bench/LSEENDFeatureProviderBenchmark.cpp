// The LS-EEND feature provider's work per model step (one second of audio:
// the spectrogram, base-10 scaling, running-mean normalisation and the
// copies through both queues into the model input) beside the spectrogram
// alone on the same samples. The provider must stay within 1.3 times the
// spectrogram alone; "allocationsPerStep" counts the heap allocations a step
// makes beyond the spectrogram's own result, which must be none.

#include "Kestrune/Diarizer/LS-EEND/LSEENDFeatureProvider.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDMetadata.h"
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> allocations{0};

} // namespace

// Replaced to count allocations; the replacements pair malloc with free,
// which GCC's check cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// The 100 ms DIHARD-like geometry: 10 output frames of 10 feature frames,
// 7 frames of context, 23 mels at 16 kHz.
kestrune::LSEENDMetadata metadata() {
    return kestrune::LSEENDMetadata::fromJson(
        R"({"chunk_size": 10, "frame_duration_seconds": 0.1, "max_speakers": 4,
            "sample_rate": 16000, "max_nspks": 4, "hop_length": 160, "win_length": 400,
            "n_mels": 23, "context_size": 7, "subsampling": 10, "conv_delay": 3, "n_units": 256,
            "n_heads": 4, "enc_n_layers": 4, "dec_n_layers": 2, "conv_kernel_size": 15})");
}

constexpr std::size_t stepSamples = 16000;
// One step's samples plus the transform's context, as the provider hands
// them to the spectrogram.
constexpr std::size_t sliceSamples = stepSamples + 512 - 160;

const std::vector<float>& audio() {
    static const std::vector<float> samples = [] {
        std::vector<float> values(sliceSamples);
        for (std::size_t index = 0; index < values.size(); ++index) {
            values[index] = 0.3F * std::sin(float(index) * 0.07F) +
                            0.1F * std::sin(float(index) * 0.31F + 1.0F);
        }
        return values;
    }();
    return samples;
}

void spectrogramAlone(benchmark::State& state) {
    kestrune::AudioMelSpectrogram mel(16000, 23, 512, 160, 400, 0.0F, 1, 1e-10F,
                                      kestrune::AudioMelSpectrogram::LogFloorMode::clamped, true);
    long spectrogramAllocations = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        benchmark::DoNotOptimize(mel.computeFlatTransposed(
            audio(), 0.0F, kestrune::AudioMelSpectrogram::PaddingMode::prePadded));
        spectrogramAllocations += allocations.load() - before;
    }
    state.counters["allocationsPerStep"] = benchmark::Counter(
        static_cast<double>(spectrogramAllocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(spectrogramAlone)->Unit(benchmark::kMicrosecond);

void providerStep(benchmark::State& state) {
    kestrune::LSEENDFeatureProvider provider(metadata(), std::nullopt);
    const std::span<const float> step = std::span(audio()).first(stepSamples);
    // Warm up the queues so they reach their working size.
    for (int i = 0; i < 4; ++i) {
        provider.enqueueAudio(step, std::nullopt, false);
        while (provider.emitNextChunk() != nullptr) {
        }
    }
    // What the spectrogram allocates by itself on one step's slice.
    kestrune::AudioMelSpectrogram probe(16000, 23, 512, 160, 400, 0.0F, 1, 1e-10F,
                                        kestrune::AudioMelSpectrogram::LogFloorMode::clamped, true);
    (void)probe.computeFlatTransposed(audio(), 0.0F,
                                      kestrune::AudioMelSpectrogram::PaddingMode::prePadded);
    const long probeBefore = allocations.load();
    benchmark::DoNotOptimize(probe.computeFlatTransposed(
        audio(), 0.0F, kestrune::AudioMelSpectrogram::PaddingMode::prePadded));
    const long spectrogramOwn = allocations.load() - probeBefore;

    long extra = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        provider.enqueueAudio(step, std::nullopt, false);
        benchmark::DoNotOptimize(provider.emitNextChunk());
        extra += allocations.load() - before - spectrogramOwn;
    }
    state.counters["allocationsPerStep"] =
        benchmark::Counter(static_cast<double>(extra), benchmark::Counter::kAvgIterations);
}
BENCHMARK(providerStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    dantrel::bench::pinToOneCore();
    // OpenBLAS would spread each product over worker threads that, pinned
    // to the same core, only wait for one another.
    openblas_set_num_threads(1);
    return dantrel::bench::BenchmarkRun::runSelected();
}
