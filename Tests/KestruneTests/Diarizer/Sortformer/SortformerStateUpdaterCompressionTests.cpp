/*
 * Tests how the streaming state moves frames from the FIFO to the speaker cache and how the cache
 * is compressed once it grows past its limit. One part drives whole presets chunk by chunk with
 * random predictions and checks only frame counts, which do not depend on the scores. The other
 * fills a cache by hand, compresses it and compares every slot with a numpy script that gets the
 * same predictions and settings.
 */
#include "Kestrune/Diarizer/Sortformer/SortformerStateUpdater.h"
#include "KestruneTests/Diarizer/Offline/Clustering/PythonReference.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace kestrune {
namespace {

constexpr int speakers = 4;

// Drives the updater the way the diarizer does with a preset: the first chunk
// without left context, every later one with it, scripted random predictions
// for the cache, FIFO and chunk frames.
class PresetRun {
public:
    explicit PresetRun(SortformerConfig config)
        : config_(config), updater_(config), state_(config) {}

    // Feeds one chunk and works out from the lengths before and after whether frames left the
    // FIFO.
    void step() {
        const int left = chunks_ == 0 ? 0 : config_.chunkLeftContext;
        const int frames = left + config_.chunkLen + config_.chunkRightContext;
        std::vector<float> chunk(std::size_t(frames) * std::size_t(config_.preEncoderDims),
                                 float(chunks_));
        std::uniform_real_distribution<float> probability(0.0F, 1.0F);
        // The updater expects predictions for cache, FIFO and chunk frames together, so the size
        // changes with the state and must be computed before the update.
        std::vector<float> preds(std::size_t(state_.spkcacheLength + state_.fifoLength + frames) *
                                 speakers);
        for (float& value : preds) {
            value = probability(generator_);
        }
        const int cacheBefore = state_.spkcacheLength;
        const int fifoBefore = state_.fifoLength;
        updater_.streamingUpdate(state_, chunk, preds, left, config_.chunkRightContext);
        ++chunks_;
        // Frames that entered the FIFO or were in it, less those left, are the ones moved. For the
        // fast preset's seventh chunk that is 36 + 6 - 11 = 31.
        const int moved = fifoBefore + config_.chunkLen - state_.fifoLength;
        if (moved > 0) {
            ++moves_;
            // chunks_ and moves_ are already incremented, so both numbers count from 1.
            lastMove_ = {chunks_, moves_, moved, cacheBefore + moved};
        }
    }

    // Describes the latest step that moved frames; it keeps its value through steps that move
    // none.
    struct Move {
        int chunk = 0;
        int index = 0;
        int frames = 0;
        // Cache frames before any compression.
        int cacheFrames = 0;
    };

    const SortformerStreamingState& state() const { return state_; }
    const Move& lastMove() const { return lastMove_; }
    int moves() const { return moves_; }

private:
    SortformerConfig config_;
    SortformerStateUpdater updater_;
    SortformerStreamingState state_;
    // The fixed seed makes each run repeat the same predictions.
    std::mt19937 generator_{17};
    int chunks_ = 0;
    int moves_ = 0;
    Move lastMove_;
};

TEST(SortformerStateUpdaterCompressionTests, FastPresetMovesEverySeventhChunkAndCompresses) {
    PresetRun run(SortformerConfig::fastV2_1());
    for (int chunk = 1; chunk <= 6; ++chunk) {
        run.step();
    }
    // Six chunks of 6 frames are still held in the FIFO; the seventh makes 42 and triggers the
    // first move.
    EXPECT_EQ(run.state().fifoLength, 36);
    EXPECT_EQ(run.moves(), 0);
    run.step();
    EXPECT_EQ(run.lastMove().chunk, 7);
    EXPECT_EQ(run.lastMove().frames, 31);
    EXPECT_EQ(run.state().fifoLength, 11);
    EXPECT_EQ(run.state().spkcacheLength, 31);
    EXPECT_FALSE(run.state().spkcachePreds);

    // spkcachePreds stays unset until the first compression, so it marks the end of this loop.
    while (!run.state().spkcachePreds) {
        run.step();
    }
    // Six moves give 6 * 31 = 186 frames, which still fit in 188; the seventh makes 217 and forces
    // the compression.
    EXPECT_EQ(run.lastMove().index, 7);
    EXPECT_EQ(run.lastMove().cacheFrames, 217);
    EXPECT_EQ(run.state().spkcacheLength, 188);
    EXPECT_EQ(run.state().spkcachePreds->size(), std::size_t(188) * speakers);
    for (int move = 8; move <= 10; ++move) {
        const int moves = run.moves();
        while (run.moves() == moves) {
            run.step();
        }
        EXPECT_EQ(run.lastMove().frames, 31);
        // From now on each move starts with a full cache: 188 + 31 = 219.
        EXPECT_EQ(run.lastMove().cacheFrames, 219);
        EXPECT_EQ(run.state().spkcacheLength, 188);
        EXPECT_EQ(run.state().spkcache.size(), std::size_t(188) * 512);
    }
}

TEST(SortformerStateUpdaterCompressionTests, BalancedPresetMovesAt32ndChunk) {
    PresetRun run(SortformerConfig::balancedV2_1());
    for (int chunk = 1; chunk <= 31; ++chunk) {
        run.step();
    }
    EXPECT_EQ(run.moves(), 0);
    // 31 chunks of 6 frames make 186. The next one brings 192, of which 144 move and 48 stay.
    EXPECT_EQ(run.state().fifoLength, 186);
    run.step();
    EXPECT_EQ(run.lastMove().chunk, 32);
    EXPECT_EQ(run.lastMove().frames, 144);
    EXPECT_EQ(run.state().fifoLength, 48);
    EXPECT_EQ(run.state().spkcacheLength, 144);
}

TEST(SortformerStateUpdaterCompressionTests, HighContextPresetCompressesEveryChunk) {
    PresetRun run(SortformerConfig::highContextV2_1());
    for (int chunk = 1; chunk <= 3; ++chunk) {
        SCOPED_TRACE(chunk);
        run.step();
        EXPECT_EQ(run.lastMove().chunk, chunk);
        // The FIFO is empty after each chunk, so all 340 frames go straight to the cache, more
        // than its 188 slots hold even the first time.
        EXPECT_EQ(run.lastMove().frames, 340);
        EXPECT_EQ(run.state().fifoLength, 0);
        EXPECT_EQ(run.state().spkcacheLength, 188);
        ASSERT_TRUE(run.state().spkcachePreds);
        EXPECT_EQ(run.state().spkcachePreds->size(), std::size_t(188) * speakers);
    }
}

// The compression transcribed independently in numpy float32.
constexpr const char* referenceScript = R"(
import sys
import numpy as np
f32 = np.float32
data = sys.stdin.read().split()
T, N, L, S, maxIndex = (int(v) for v in data[:5])
theta, latest, strongRate, weakRate, minRate = (f32(float(v)) for v in data[5:10])
p = np.array([float(v) for v in data[10:]], dtype=f32).reshape(T, N)
quota = L // N - S
strong = int(strongRate * f32(quota)); weak = int(weakRate * f32(quota)); minPos = int(minRate * f32(quota))
ln2 = f32(np.log(2.0))
a = np.log(np.clip(p, theta, np.finfo(f32).max))
b = np.log1p(-np.clip(p, f32(0), f32(1) - theta))
scores = (a - b + ln2 + b.sum(axis=1, keepdims=True)).astype(f32)
positives = ((p > 0.5) & (scores > 0)).sum(axis=0)
scores[p <= 0.5] = -np.inf
scores[(p > 0.5) & (scores <= 0) & (positives >= minPos)[None, :]] = -np.inf
scores[L:] += latest
for count, bonus in ((strong, f32(2) * ln2), (weak, ln2)):
    count = min(T, count)
    for s in range(N):
        finite = [t for t in range(T) if scores[t, s] != -np.inf]
        best = sorted(finite, key=lambda t: (-scores[t, s], t))[:count]
        for t in best:
            scores[t, s] += bonus
F = T + S
scores = np.vstack([scores, np.full((S, N), np.inf, dtype=f32)])
candidates = [(scores[t, s], s * F + t) for s in range(N) for t in range(F)]
kept = sorted(candidates, key=lambda c: (-c[0], c[1]))[:min(F * N, L)]
indices = [key if value != -np.inf else maxIndex for value, key in kept]
indices += [maxIndex] * (L - len(indices))
indices.sort()
out = []
for index in indices:
    if index == maxIndex or index % F >= F - S:
        out.append(-1)
    else:
        out.append(index % F)
print(' '.join(str(v) for v in out))
)";

TEST(SortformerStateUpdaterCompressionTests, MatchesAnIndependentComputation) {
    SortformerConfig config = SortformerConfig::fastV2_1();
    // One value per embedding keeps the frame number readable in each slot.
    config.preEncoderDims = 1;
    const SortformerStateUpdater updater(config);
    // The sizes the presets reach: 217 at the fast preset's first compression, 219 at its later
    // ones, and 188 + 340 = 528 for the high context preset once its cache is full.
    for (const int frames : {217, 219, 528}) {
        SCOPED_TRACE(frames);
        std::mt19937 generator{std::uint32_t(frames)};
        // Some values outside [0, 1] too: the scores clip them.
        std::uniform_real_distribution<float> probability(-0.05F, 1.05F);
        std::vector<float> preds(std::size_t(frames) * speakers);
        for (float& value : preds) {
            value = probability(generator);
        }
        SortformerStreamingState state(config);
        for (int t = 0; t < frames; ++t) {
            // Each frame's embedding is its own number, so a slot shows which frame was kept after
            // compression.
            state.spkcache.push_back(float(t));
        }
        state.spkcacheLength = frames;
        state.spkcachePreds = preds;
        // The script prints -1 for a slot filled with silence, so the silence embedding is given
        // the same value.
        state.meanSilenceEmbedding = {-1.0F};

        std::ostringstream input;
        // Nine significant digits carry a float through text unchanged. The order is fixed by the
        // script, which reads five integers, then five floats, then the predictions frame by
        // frame.
        input << std::setprecision(9) << frames << ' ' << speakers << ' ' << config.spkcacheLen
              << ' ' << config.spkcacheSilFramesPerSpk << ' ' << config.maxIndex << ' '
              << config.predScoreThreshold << ' ' << config.scoresBoostLatest << ' '
              << config.strongBoostRate << ' ' << config.weakBoostRate << ' '
              << config.minPosScoresRate << '\n';
        for (const float value : preds) {
            input << value << ' ';
        }
        const std::optional<std::string> output =
            test::runPythonReference(referenceScript, input.str());
        if (!output) {
            GTEST_SKIP() << "python3 with numpy is missing; scripts/setup.sh installs it";
        }
        // Compression overwrites the state, while the script was given the separate preds vector.
        updater.compressSpkcache(state);
        std::istringstream reference(*output);
        // Fatal, because the loop below indexes the cache by slot up to this length.
        ASSERT_EQ(state.spkcacheLength, config.spkcacheLen);
        for (int slot = 0; slot < config.spkcacheLen; ++slot) {
            int expected = 0;
            reference >> expected;
            // The order of slots is compared too: the script sorts kept entries by speaker and
            // then by frame, so a frame kept for two speakers appears twice.
            EXPECT_EQ(state.spkcache[std::size_t(slot)], float(expected)) << "slot " << slot;
        }
    }
}

} // namespace
} // namespace kestrune
