// Planning the decoding windows of a two-hour recording at 16 kHz. The planner
// reads the samples through a span; the allocation counter shows that it
// never copies them (its own bookkeeping is one level per 30 ms frame).

#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

namespace {

// Running total of the bytes requested through operator new by any thread. Deletes subtract
// nothing, so the difference of two loads is the sum of all requests between them, not the peak in
// use.
std::atomic<std::int64_t> allocatedBytes{0};

} // namespace

// Replaces the global operator new for the whole program, so the vectors inside the planner are
// counted too. A zero size asks malloc for one byte, because malloc(0) may return null and would
// then be taken for a failure.
void* operator new(std::size_t size) {
    allocatedBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Must pair with the malloc above.
void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

namespace {

constexpr double sampleRate = 16000.0;
constexpr std::size_t twoHours = 2 * 60 * 60 * 16000; // 115,200,000 samples

// Three seconds of noisy, tone-carrying "speech" followed by 1.5 s of faint
// room noise, over and over: about 1,600 speech regions.
const std::vector<float>& twoHoursOfDictation() {
    // Built on the first call and then shared. The benchmarks call this before their loops, so
    // generating the samples is neither timed nor counted.
    static const std::vector<float> samples = [] {
        std::vector<float> generated(twoHours);
        std::uint32_t state = 12345;
        const std::size_t period = 72'000;
        for (std::size_t index = 0; index < generated.size(); ++index) {
            // Unsigned wrap-around is intended, and the fixed seed gives the same samples on every
            // run.
            state = state * 1664525U + 1013904223U;
            // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and
            // subtracting a half gives noise from -0.5 up to, but not including, 0.5.
            const float noise = static_cast<float>(state >> 8) / 16777216.0F - 0.5F;
            const bool speaking = index % period < 48'000;
            // Computed in double: the phase nears ten million radians at the end, where
            // neighbouring floats are a whole radian apart.
            const double phase =
                2.0 * std::numbers::pi * 220.0 * static_cast<double>(index) / sampleRate;
            generated[index] = speaking ? 0.3F * static_cast<float>(std::sin(phase)) + 0.1F * noise
                                        : 0.002F * noise;
        }
        return generated;
    }();
    return samples;
}

void speechAwarePlanOfTwoHours(benchmark::State& state) {
    const std::span<const float> samples = twoHoursOfDictation();
    std::size_t windows = 0;
    std::int64_t allocated = 0;
    for (auto _ : state) {
        const std::int64_t before = allocatedBytes.load(std::memory_order_relaxed);
        const auto plan =
            velmora::WhisperChunkingSupport::speechAwareChunkPlan(samples, sampleRate);
        // Overwritten on each pass, so the counter reports the last plan alone.
        allocated = allocatedBytes.load(std::memory_order_relaxed) - before;
        windows = plan.size();
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["windows"] = static_cast<double>(windows);
    state.counters["allocatedMB"] = static_cast<double>(allocated) / 1e6;
    // 115,200,000 floats make 460.8 MB; a copied recording would lift allocatedMB to at least
    // that.
    state.counters["samplesMB"] = static_cast<double>(samples.size_bytes()) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size_bytes()));
}
BENCHMARK(speechAwarePlanOfTwoHours)->Unit(benchmark::kMillisecond);

void transcriptionPlanOfTwoHoursWithSpeechAwareProfile(benchmark::State& state) {
    const std::span<const float> samples = twoHoursOfDictation();
    velmora::TranscriptionReprocessProfile profile;
    profile.segmentationPolicy = velmora::TranscriptionSegmentationPolicy::speechAwareVAD;
    for (auto _ : state) {
        const auto plan =
            velmora::WhisperChunkingSupport::transcriptionPlan(samples, sampleRate, profile);
        benchmark::DoNotOptimize(plan.data());
    }
}
BENCHMARK(transcriptionPlanOfTwoHoursWithSpeechAwareProfile)->Unit(benchmark::kMillisecond);

void fixedPlanOfTwoHours(benchmark::State& state) {
    for (auto _ : state) {
        // Takes only the sample count, so no audio is read.
        const auto plan = velmora::WhisperChunkingSupport::chunkPlan(twoHours, sampleRate);
        benchmark::DoNotOptimize(plan.data());
    }
}
BENCHMARK(fixedPlanOfTwoHours)->Unit(benchmark::kMicrosecond);

} // namespace
