// What a PocketTTS session pays per text chunk to return to its voice:
// on the key-value path a deep copy of the six-layer voice cache (a
// [2, 1, 512, 16, 64] float32 array and a position per layer, 24 MiB), on
// the stateful path the restore of the voice snapshot into the model's
// state (six layers of half-precision key and value caches, 12 MiB).
// Beside each, a memcpy of the same bytes into a buffer of the same size.
// The session allocates its working caches once, for its first chunk
// (BM_KeyValueVoiceClone), and refills them for every later chunk.
//
//   PocketTtsSessionRestoreBenchmark --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
//
// Target: each restore within 1.5 times its memcpy ("bytes_per_second"
// of the restore at least two thirds of the memcpy's).

#include "Kestrune/TTS/PocketTTS/PocketTtsKVCache.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "PocketStateTestModels.h"
#include "TorchTestModelWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using namespace kestrune;
using namespace kestrune::PocketTtsSynthesizer;

constexpr int layers = 6;

// A combined-layout voice cache with every slot written.
KVCacheState voiceCache() {
    KVCacheState state = emptyKVCacheState(layers, false);
    for (const ml::MLMultiArray& cache : state.caches) {
        auto* values = reinterpret_cast<float*>(cache.dataPointer());
        for (std::int64_t index = 0; index < cache.count(); ++index) {
            values[index] = static_cast<float>(index % 977) * 0.001f;
        }
    }
    return state;
}

std::int64_t cacheBytes(const KVCacheState& state) {
    std::int64_t bytes = 0;
    for (const ml::MLMultiArray& cache : state.caches) {
        bytes += cache.count() * static_cast<std::int64_t>(sizeof(float));
    }
    return bytes;
}

// What a session does per chunk: the template's values into its own
// arrays.
void BM_KeyValueVoiceRestore(benchmark::State& state) {
    const KVCacheState voice = voiceCache();
    KVCacheState working = cloneKVCacheState(voice);
    for (auto _ : state) {
        restoreKVCacheState(voice, working);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * cacheBytes(voice));
}
BENCHMARK(BM_KeyValueVoiceRestore)->Unit(benchmark::kMillisecond);

// For comparison: a fresh copy, as the session makes for its first chunk.
void BM_KeyValueVoiceClone(benchmark::State& state) {
    const KVCacheState voice = voiceCache();
    for (auto _ : state) {
        KVCacheState copy = cloneKVCacheState(voice);
        benchmark::DoNotOptimize(copy.caches.front().dataPointer());
    }
    state.SetBytesProcessed(state.iterations() * cacheBytes(voice));
}
BENCHMARK(BM_KeyValueVoiceClone)->Unit(benchmark::kMillisecond);

void BM_KeyValueMemcpy(benchmark::State& state) {
    const KVCacheState voice = voiceCache();
    const std::int64_t bytes = cacheBytes(voice);
    std::vector<std::byte> target(static_cast<std::size_t>(bytes));
    for (auto _ : state) {
        std::size_t offset = 0;
        for (const ml::MLMultiArray& cache : voice.caches) {
            const auto size = static_cast<std::size_t>(cache.count()) * sizeof(float);
            std::memcpy(target.data() + offset, cache.dataPointer(), size);
            offset += size;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_KeyValueMemcpy)->Unit(benchmark::kMillisecond);

const PocketTtsStateModels& stateModels() {
    static const PocketTtsStateModels models = [] {
        setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 1);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             "pocket-session-restore-bench" /
                                             "pocket_state.mlmodelc";
        std::filesystem::remove_all(folder);
        test::writeTorchTestModel(folder, test::PocketStateTestModels::model({.layers = layers}));
        ml::MLModelConfiguration prefill;
        prefill.functionName = "prefill";
        ml::MLModelConfiguration generate;
        generate.functionName = "generate";
        return PocketTtsStateModels{ml::MLModel::load(folder, prefill),
                                    ml::MLModel::load(folder, generate)};
    }();
    return models;
}

PocketTtsFp16Snapshot voiceSnapshot(PocketTtsStateEngine& engine) {
    std::vector<float> rows(static_cast<std::size_t>(126 * 1024));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        rows[index] = static_cast<float>(index % 613) * 0.01f;
    }
    engine.resetToZero();
    engine.prefill(rows, 126);
    return engine.captureSnapshot();
}

std::int64_t snapshotBytes(const PocketTtsFp16Snapshot& snapshot) {
    std::int64_t bytes = 0;
    for (const auto& buffer : snapshot.kBuffers) {
        bytes += static_cast<std::int64_t>(buffer.size() * sizeof(std::uint16_t));
    }
    for (const auto& buffer : snapshot.vBuffers) {
        bytes += static_cast<std::int64_t>(buffer.size() * sizeof(std::uint16_t));
    }
    return bytes;
}

void BM_StatefulVoiceRestore(benchmark::State& state) {
    PocketTtsStateEngine engine(stateModels(), layers);
    const PocketTtsFp16Snapshot snapshot = voiceSnapshot(engine);
    for (auto _ : state) {
        engine.reset(snapshot);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * snapshotBytes(snapshot));
}
BENCHMARK(BM_StatefulVoiceRestore)->Unit(benchmark::kMillisecond);

void BM_StatefulMemcpy(benchmark::State& state) {
    PocketTtsStateEngine engine(stateModels(), layers);
    const PocketTtsFp16Snapshot snapshot = voiceSnapshot(engine);
    const std::int64_t bytes = snapshotBytes(snapshot);
    std::vector<std::byte> target(static_cast<std::size_t>(bytes));
    for (auto _ : state) {
        std::size_t offset = 0;
        for (const auto* buffers : {&snapshot.kBuffers, &snapshot.vBuffers}) {
            for (const auto& buffer : *buffers) {
                const std::size_t size = buffer.size() * sizeof(std::uint16_t);
                std::memcpy(target.data() + offset, buffer.data(), size);
                offset += size;
            }
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_StatefulMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
