// A two-hour stream into the diarizer timeline: 4 speaker slots, 80 ms
// frames, 6 finalized frames per chunk plus 3 look-ahead frames, as a
// streaming diarizer delivers them. The cost of a chunk must not grow with
// the stream: the last 1,000 chunks stay within 1.2 times the first 1,000
// (counter lastOverFirst). With maxStoredFrames set, the stored predictions
// stay at the bound (counter storedFrames).

#include "Kestrune/Diarizer/DiarizerTimeline.h"
#include "Support/BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

using kestrune::DiarizerTimeline;
using kestrune::DiarizerTimelineConfig;

constexpr int slots = 4;
constexpr int finalizedFrames = 6;
constexpr int tentativeFrames = 3;
// 2 h at 0.08 s per frame, 6 frames per chunk; two measured stretches in a smoke run.
const int chunkCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(15'000, 2'000);
constexpr int measuredChunks = 1'000;
constexpr long boundFrames = 1'500; // two minutes

struct Chunk {
    std::vector<float> finalized;
    std::vector<float> tentative;
};

// Turn-taking speech: one main speaker at a time for a few seconds, an
// occasional overlapping back-channel, and noisy probabilities.
const std::vector<Chunk>& twoHourStream() {
    static const std::vector<Chunk> chunks = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
        std::uniform_int_distribution<int> turnFrames(10, 120);
        const int totalFrames = chunkCount * finalizedFrames + tentativeFrames;
        std::vector<float> frames;
        frames.reserve(static_cast<std::size_t>(totalFrames) * slots);
        int speaker = 0;
        int turnLeft = 0;
        for (int frame = 0; frame < totalFrames; ++frame) {
            if (turnLeft-- <= 0) {
                speaker = static_cast<int>(random() % (slots + 1)); // slots = silence
                turnLeft = turnFrames(random);
            }
            const bool backChannel = random() % 40 == 0;
            for (int slot = 0; slot < slots; ++slot) {
                const bool active =
                    slot == speaker || (backChannel && slot == (speaker + 1) % slots);
                frames.push_back(
                    std::min(1.0f, std::max(0.0f, (active ? 0.8f : 0.15f) + noise(random))));
            }
        }
        std::vector<Chunk> result;
        result.reserve(chunkCount);
        for (int chunk = 0; chunk < chunkCount; ++chunk) {
            const auto begin = frames.begin() + static_cast<long>(chunk) * finalizedFrames * slots;
            const auto middle = begin + finalizedFrames * slots;
            result.push_back({{begin, middle}, {middle, middle + tentativeFrames * slots}});
        }
        return result;
    }();
    return chunks;
}

void BM_TwoHourStream(benchmark::State& state) {
    const bool bounded = state.range(0) != 0;
    const std::vector<Chunk>& chunks = twoHourStream();
    DiarizerTimelineConfig::FrameSettings settings{
        .numSpeakers = slots, .minFramesOn = 2, .minFramesOff = 3};
    if (bounded) {
        settings.maxStoredFrames = boundFrames;
    }
    const DiarizerTimelineConfig config{settings};

    using Clock = std::chrono::steady_clock;
    double firstSeconds = 0;
    double lastSeconds = 0;
    for (auto _ : state) {
        DiarizerTimeline timeline{config};
        const Clock::time_point start = Clock::now();
        Clock::time_point firstEnd;
        Clock::time_point lastStart;
        for (int index = 0; index < chunkCount; ++index) {
            if (index == measuredChunks) {
                firstEnd = Clock::now();
            }
            if (index == chunkCount - measuredChunks) {
                lastStart = Clock::now();
            }
            benchmark::DoNotOptimize(
                timeline.addPredictions(chunks[static_cast<std::size_t>(index)].finalized,
                                        chunks[static_cast<std::size_t>(index)].tentative));
        }
        const Clock::time_point end = Clock::now();
        firstSeconds += std::chrono::duration<double>(firstEnd - start).count();
        lastSeconds += std::chrono::duration<double>(end - lastStart).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // What a whole stream leaves behind, read once outside the timed runs.
    DiarizerTimeline streamed{config};
    for (const Chunk& chunk : chunks) {
        streamed.addPredictions(chunk.finalized, chunk.tentative);
    }
    std::size_t segments = 0;
    for (const auto& [slot, speaker] : streamed.speakers()) {
        segments += speaker->finalizedSegmentCount();
    }
    const std::size_t storedFrames = streamed.finalizedPredictions().size() / slots;

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["firstThousandMs"] = firstSeconds / iterations * 1e3;
    state.counters["lastThousandMs"] = lastSeconds / iterations * 1e3;
    state.counters["lastOverFirst"] = lastSeconds / firstSeconds;
    state.counters["storedFrames"] = static_cast<double>(storedFrames);
    state.counters["segments"] = static_cast<double>(segments);
    state.SetItemsProcessed(state.iterations() * chunkCount);
}

BENCHMARK(BM_TwoHourStream)
    ->ArgName("bounded")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(dantrel::bench::BenchmarkRun::measuredOrSmoke(2.0, 1e-3));

} // namespace
