/*
 * Checks how SortformerStateUpdater turns one model step into confirmed and tentative predictions
 * while moving frames through a SortformerStreamingState. A step's predictions are laid out as
 * cache rows, FIFO rows, then chunk rows, with four speaker values per row; the chunk itself
 * splits into left context, core and right context. Core frames join the FIFO, an overflowing FIFO
 * hands its oldest frames to the speaker cache, and an overfull cache is compressed. The helpers
 * build states and inputs whose values identify the frame they came from, so an off-by-one shows
 * up as a wrong number.
 */
#include "Kestrune/Diarizer/Sortformer/SortformerError.h"
#include "Kestrune/Diarizer/Sortformer/SortformerStateUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace sortformerStateUpdaterTests {

// The expected counts in the error texts depend on these two sizes: 3584 is 7 chunk frames of 512
// values, and 184 is 46 FIFO frames of 4.
constexpr int speakers = 4;
constexpr int dims = 512;

// Embeddings of `frames` frames whose values all equal first + frame.
std::vector<float> embeddings(int frames, float first, int width = dims) {
    std::vector<float> values;
    for (int t = 0; t < frames; ++t) {
        // One value fills a whole frame, so a single element is enough to tell which frame sits in
        // a slot. embeddings(3, 100) holds 512 values each of 100, 101 and 102.
        values.insert(values.end(), std::size_t(width), first + float(t));
    }
    return values;
}

// Distinct probabilities in [0, 1), one per value.
std::vector<float> ramp(int frames) {
    std::vector<float> values(std::size_t(frames) * speakers);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The values repeat after 997 entries, so they are distinct only up to 249 frames of 4
        // speakers; the longest ramp here is 50 frames, or 200 values.
        values[i] = float(i % 997) / 997.0F;
    }
    return values;
}

SortformerStreamingState stateWithFifo(const SortformerConfig& config, int frames) {
    SortformerStreamingState state(config);
    state.fifo = embeddings(frames, 100.0F);
    state.fifoLength = frames;
    // A uniform 0.9 marks these as the old predictions. An update replaces them from the model
    // output, so in a test that feeds other values a leftover 0.9 shows that the refresh did not
    // happen.
    state.fifoPreds = std::vector<float>(std::size_t(frames) * speakers, 0.9F);
    return state;
}

// Compares floats with ==, not within a tolerance, because the callers check states that a refused
// update must not have recomputed. The prediction members may be unset, and unset equals only
// unset.
void expectSameState(const SortformerStreamingState& actual,
                     const SortformerStreamingState& expected) {
    EXPECT_EQ(actual.spkcache, expected.spkcache);
    EXPECT_EQ(actual.spkcacheLength, expected.spkcacheLength);
    EXPECT_EQ(actual.spkcachePreds, expected.spkcachePreds);
    EXPECT_EQ(actual.fifo, expected.fifo);
    EXPECT_EQ(actual.fifoLength, expected.fifoLength);
    EXPECT_EQ(actual.fifoPreds, expected.fifoPreds);
    EXPECT_EQ(actual.meanSilenceEmbedding, expected.meanSilenceEmbedding);
    EXPECT_EQ(actual.silenceFrameCount, expected.silenceFrameCount);
}

// Returns the message instead of asserting, so a call that does not throw yields "no error" and
// fails the caller's text comparison. Exceptions of other types pass through to GoogleTest, which
// reports them as failures.
std::string errorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const SortformerError& error) {
        return error.what();
    }
    return "no error";
}

// With no left context and 7 right-context frames, 13 chunk frames leave 6 core frames. Cache and
// FIFO start empty, so the predictions begin with the chunk: 6 * 4 = 24 confirmed values, then 7 *
// 4 = 28 tentative ones ending at 52.
TEST(SortformerStateUpdaterTests, FirstChunkSplitsConfirmedAndTentative) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    const std::vector<float> chunk = embeddings(13, 1.0F);
    const std::vector<float> preds = ramp(13);

    const StreamingUpdateResult result = updater.streamingUpdate(state, chunk, preds, 0, 7);

    EXPECT_EQ(result.confirmed, std::vector<float>(preds.begin(), preds.begin() + 24));
    EXPECT_EQ(result.tentative, std::vector<float>(preds.begin() + 24, preds.begin() + 52));
    EXPECT_EQ(result.numSpeakers, 4);
    EXPECT_EQ(state.fifoLength, 6);
    EXPECT_EQ(state.fifo, embeddings(6, 1.0F));
    EXPECT_EQ(state.fifoPreds, result.confirmed);
    // Six frames fit in the FIFO, so nothing moves on to the cache and its predictions stay unset.
    EXPECT_EQ(state.spkcacheLength, 0);
    EXPECT_FALSE(state.spkcachePreds);
}

TEST(SortformerStateUpdaterTests, LaterChunksRefreshTheFifoPredictions) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state = stateWithFifo(config, 10);
    state.spkcache = embeddings(2, 50.0F);
    state.spkcacheLength = 2;
    // Cache 2, FIFO 10, then 1 left, 6 core and 7 right-context frames.
    const std::vector<float> preds = ramp(2 + 10 + 14);
    const StreamingUpdateResult result =
        updater.streamingUpdate(state, embeddings(14, 1.0F), preds, 1, 7);

    // Row 12 (2 cache + 10 FIFO) belongs to the left-context frame. It is skipped, so the FIFO's
    // rows 2 to 11 are joined directly to the core's rows 13 to 18.
    std::vector<float> fifoPreds(preds.begin() + 2 * 4, preds.begin() + 12 * 4);
    fifoPreds.insert(fifoPreds.end(), preds.begin() + 13 * 4, preds.begin() + 19 * 4);
    EXPECT_EQ(state.fifoPreds, fifoPreds);
    EXPECT_EQ(result.confirmed, std::vector<float>(preds.begin() + 13 * 4, preds.begin() + 19 * 4));
    // The 7 right-context rows, 19 to 25, are reported as tentative only: their frames do not
    // enter the FIFO, whose length grows from 10 by the 6 core frames alone.
    EXPECT_EQ(result.tentative, std::vector<float>(preds.begin() + 19 * 4, preds.end()));
    EXPECT_EQ(state.fifoLength, 16);
    // The left-context frame stays out of the FIFO.
    EXPECT_EQ(std::vector<float>(state.fifo.begin() + 10 * dims, state.fifo.end()),
              embeddings(6, 2.0F));
}

TEST(SortformerStateUpdaterTests, ShortInputsAreRefusedWithTheirCounts) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    struct Row {
        const char* name;
        int fifoFrames;
        int chunkFrames;
        std::size_t predCount;
        std::string text;
        // True when the failure comes after the FIFO predictions have been replaced. Among these
        // rows, only a shortage in the FIFO's own predictions stops the update before that step.
        bool fifoPredsRefreshed;
    };
    // The counts follow from a left context of 1 and a right context of 7. The two contexts alone
    // need 8 * 512 = 4096 embedding values; the confirmed part ends at (5 + 1 + 6) * 4 = 48
    // predictions and the tentative part at (5 + 1 + 6 + 7) * 4 = 76. Each row is long enough to
    // pass the checks that come before the one it targets.
    const Row rows[] = {
        {"FIFO predictions", 46, 14, 100,
         "Insufficient preds length: Not enough predictions for FIFO in streaming update: 184 > "
         "100",
         false},
        {"chunk shorter than its contexts", 5, 7, (5 + 14) * 4,
         "Insufficient chunk length: Not enough chunk embeddings for streaming update: 4096 > "
         "3584",
         true},
        {"confirmed predictions", 5, 14, (5 + 6) * 4,
         "Insufficient preds length: Not enough predictions for chunk in streaming update: 48 > 44",
         true},
        {"tentative predictions", 5, 14, (5 + 10) * 4,
         "Insufficient preds length: Not enough predictions for tentative predictions in "
         "streaming update: 76 > 60",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SortformerStreamingState state = stateWithFifo(config, row.fifoFrames);
        const SortformerStreamingState before = state;
        const std::vector<float> preds(row.predCount, 0.25F);
        EXPECT_EQ(errorText([&] {
                      updater.streamingUpdate(state, embeddings(row.chunkFrames, 1.0F), preds, 1,
                                              7);
                  }),
                  row.text);
        // A refused update is not a full rollback: the FIFO predictions may already come from this
        // step's output, while the embeddings, lengths and silence statistics must be as they
        // were.
        SortformerStreamingState expected = before;
        if (row.fifoPredsRefreshed) {
            expected.fifoPreds = std::vector<float>(std::size_t(row.fifoFrames) * 4, 0.25F);
        }
        expectSameState(state, expected);
    }
}

TEST(SortformerStateUpdaterTests, ACacheTooLargeForTheSelectionIsRefused) {
    // 24965 and 24966 are neighbours, so the pair pins the limit: one more cache frame turns
    // acceptance into refusal.
    SortformerConfig accepted = SortformerConfig::make({.spkcacheLen = 24965});
    SortformerStreamingState state(accepted);
    EXPECT_NO_THROW(SortformerStateUpdater(accepted).streamingUpdate(state, embeddings(13, 1.0F),
                                                                     ramp(13), 0, 7));

    const SortformerConfig refused = SortformerConfig::make({.spkcacheLen = 24966});
    SortformerStreamingState fresh(refused);
    try {
        // Building the updater and calling it share one try block, so the test does not say which
        // of the two refuses the configuration.
        SortformerStateUpdater(refused).streamingUpdate(fresh, embeddings(13, 1.0F), ramp(13), 0,
                                                        7);
        FAIL() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::Case::configurationError);
    }
    // The refusal must come before the update touches the state, so it still equals a newly built
    // one.
    expectSameState(fresh, SortformerStreamingState(refused));
}

// After cleanup() a state does not count as a fresh, empty one: an update reports invalidState
// instead of starting again from a first chunk.
TEST(SortformerStateUpdaterTests, ACleanedUpStateIsRefused) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    SortformerStreamingState state(config);
    state.cleanup();
    try {
        SortformerStateUpdater(config).streamingUpdate(state, embeddings(13, 1.0F), ramp(13), 0, 7);
        FAIL() << "no error";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::Case::invalidState);
    }
}

TEST(SortformerStateUpdaterTests, OverflowMovesAtLeastOnePeriod) {
    struct Row {
        const char* name;
        int period;
        int moved;
    };
    // 36 queued frames plus 6 core frames make 42. The 2 in the first name is the bare excess over
    // a FIFO capacity of 40; the period raises the amount moved to 31, leaving 11. A period of 100
    // is capped at the 42 frames present, leaving none.
    const Row rows[] = {{"period 31 moves 31, not 2", 31, 31},
                        {"period past the FIFO moves it all", 100, 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SortformerConfig config = SortformerConfig::fastV2_1();
        // Has to be set before the updater is built, because the updater receives its
        // configuration through the constructor.
        config.spkcacheUpdatePeriod = row.period;
        const SortformerStateUpdater updater(config);
        SortformerStreamingState state = stateWithFifo(config, 36);
        updater.streamingUpdate(state, embeddings(14, 1.0F), ramp(36 + 14), 1, 7);
        EXPECT_EQ(state.spkcacheLength, row.moved);
        EXPECT_EQ(state.fifoLength, 42 - row.moved);
        // Oldest first: the 36 frames already queued, then the new core.
        std::vector<float> moved = embeddings(36, 100.0F);
        const std::vector<float> core = embeddings(6, 2.0F);
        moved.insert(moved.end(), core.begin(), core.end());
        // Truncating keeps the oldest frames: 31 of them all come from the old queue, while 42
        // include the 6 core frames.
        moved.resize(std::size_t(row.moved) * dims);
        EXPECT_EQ(state.spkcache, moved);
        EXPECT_EQ(state.fifo.size(), std::size_t(42 - row.moved) * dims);
        EXPECT_EQ(state.fifoPreds->size(), std::size_t(42 - row.moved) * 4);
        // Even 42 frames do not overfill the cache, so no compression runs and the cache
        // predictions remain unset.
        EXPECT_FALSE(state.spkcachePreds);
    }
}

TEST(SortformerStateUpdaterTests, SilentFramesFeedARunningMean) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state = stateWithFifo(config, 36);
    // With silenceFrameCount at 1, the old mean weighs as much as one frame when new ones are
    // averaged in.
    state.meanSilenceEmbedding.assign(dims, 10.0F);
    state.silenceFrameCount = 1;
    // The FIFO's own predictions come from the model output: frame 0 sums to
    // exactly 0.2 (not silent), frames 1 and 2 below it; the rest speak.
    std::vector<float> preds(std::size_t(36 + 14) * 4, 0.9F);
    // The second and third rows sum to 0.1 and 0.19; what counts is the sum over the speakers. The
    // cache is empty, so these values land on the first three FIFO rows.
    const float exactly[] = {0.1F, 0.1F, 0.0F, 0.0F, 0.05F, 0.05F,
                             0.0F, 0.0F, 0.0F, 0.0F, 0.0F,  0.19F};
    std::copy(std::begin(exactly), std::end(exactly), preds.begin());
    updater.streamingUpdate(state, embeddings(14, 1.0F), preds, 1, 7);
    // Frames 1 and 2 carry values 101 and 102: (10 + 101 + 102) / 3.
    EXPECT_EQ(state.silenceFrameCount, 3);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding.front(), 71.0F);
    EXPECT_FLOAT_EQ(state.meanSilenceEmbedding.back(), 71.0F);
}

// A cache of 217 frames: speaker 0 speaks in frames 0-19, speaker 1 in
// frames 20-29, speakers 2 and 3 never pass 0.5.
TEST(SortformerStateUpdaterTests, CompressionKeepsSpeakersThenSilenceSlots) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    state.spkcache = embeddings(217, 1.0F);
    state.spkcacheLength = 217;
    std::vector<float> preds(std::size_t(217) * 4, 0.1F);
    for (int t = 0; t < 30; ++t) {
        preds[std::size_t(t) * 4 + (t < 20 ? 0 : 1)] = 0.9F;
    }
    state.spkcachePreds = preds;
    // No real frame holds -7, as their values run from 1 to 217, so a slot filled with the silence
    // mean can be told from a copied frame.
    state.meanSilenceEmbedding.assign(dims, -7.0F);

    updater.compressSpkcache(state);

    ASSERT_EQ(state.spkcacheLength, 188);
    ASSERT_EQ(state.spkcache.size(), std::size_t(188) * dims);
    ASSERT_EQ(state.spkcachePreds->size(), std::size_t(188) * 4);
    // Slots are grouped by speaker: frames 0-19 for speaker 0, three silence slots at 20-22, then
    // frames 20-29 in slots 23-32. From slot 33 on silence fills the rest, because speakers 2 and
    // 3 offer no frames. Slot 25, for example, holds frame 22, whose embedding value is 23.
    for (int slot = 0; slot < 188; ++slot) {
        SCOPED_TRACE(slot);
        int frame = -1;
        if (slot < 20) {
            frame = slot;
        } else if (slot >= 23 && slot < 33) {
            frame = slot - 3;
        }
        const float embedding = state.spkcache[std::size_t(slot) * dims];
        const std::vector<float> slotPreds(state.spkcachePreds->begin() + slot * 4,
                                           state.spkcachePreds->begin() + slot * 4 + 4);
        // A silence slot has zero predictions, not the 0.1 values of the quiet frames that were
        // dropped.
        if (frame < 0) {
            EXPECT_EQ(embedding, -7.0F);
            EXPECT_EQ(slotPreds, std::vector<float>(4, 0.0F));
        } else {
            EXPECT_EQ(embedding, float(frame + 1));
            EXPECT_EQ(slotPreds,
                      std::vector<float>(preds.begin() + frame * 4, preds.begin() + frame * 4 + 4));
        }
    }
}

// The first overflow takes the cache frames' probabilities from this step's
// model output and the moved frames' from the FIFO.
TEST(SortformerStateUpdaterTests, FirstOverflowReadsTheCachePredictionsFromTheModel) {
    const SortformerConfig config = SortformerConfig::fastV2_1();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state = stateWithFifo(config, 36);
    // Values from 1000 up separate FIFO frames from cache frames, which run from 0 to 185.
    state.fifo = embeddings(36, 1000.0F);
    state.spkcache = embeddings(186, 0.0F);
    state.spkcacheLength = 186;
    // Cache frame 5 speaks as speaker 0, FIFO frame 2 as speaker 1; nothing
    // else passes 0.5.
    std::vector<float> preds(std::size_t(186 + 36 + 14) * 4, 0.1F);
    preds[5 * 4] = 0.9F;
    // Rows are counted over the whole model output, so FIFO frame 2 is row 186 + 2; the final + 1
    // selects speaker 1.
    preds[(186 + 2) * 4 + 1] = 0.9F;

    updater.streamingUpdate(state, embeddings(14, 1.0F), preds, 1, 7);

    ASSERT_EQ(state.spkcacheLength, 188);
    ASSERT_TRUE(state.spkcachePreds);
    // Speaker 0 has one frame, in slot 0, followed by three silence slots. Speaker 1's frame
    // therefore lands in slot 4, whose predictions start at 4 * 4 = 16.
    const std::vector<float>& kept = *state.spkcachePreds;
    EXPECT_EQ(std::vector<float>(kept.begin(), kept.begin() + 4),
              (std::vector<float>{0.9F, 0.1F, 0.1F, 0.1F}));
    EXPECT_EQ(state.spkcache[0], 5.0F);
    EXPECT_EQ(std::vector<float>(kept.begin() + 16, kept.begin() + 20),
              (std::vector<float>{0.1F, 0.9F, 0.1F, 0.1F}));
    EXPECT_EQ(state.spkcache[std::size_t(4) * dims], 1002.0F);
    // An embedding of 0 alone would also fit cache frame 0; the zero prediction settles it, since
    // that frame has 0.1.
    for (int slot : {1, 2, 3, 5, 100, 187}) {
        EXPECT_EQ(state.spkcache[std::size_t(slot) * dims], 0.0F) << slot;
        EXPECT_EQ(kept[std::size_t(slot) * 4], 0.0F) << slot;
    }
}

TEST(SortformerStateUpdaterTests, TiesPreferEarlierFramesAndLowerSpeakers) {
    const SortformerStateUpdater updater(SortformerConfig::fastV2_1());
    const float inf = std::numeric_limits<float>::infinity();
    // Two real frames scoring 1 for every speaker, three silence frames out of
    // the race.
    std::vector<float> scores(std::size_t(5) * 4, 1.0F);
    std::fill(scores.begin() + 8, scores.end(), -inf);
    // Candidates are ordered speaker by speaker: speaker 0's frames 0 and 1 come before speaker
    // 1's frame 0, giving 0, 1, 0. Ordering frame by frame would give 0, 0, 0.
    const SortformerStateUpdater::TopK top = updater.getTopKIndices(scores, 5, 3);
    EXPECT_EQ(top.indices, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(top.isDisabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(updater.getTopKIndices(scores, 5, 0).indices.empty());

    // Speaker 0: frames 0 and 1 tie; speaker 1: only frame 2 is finite.
    std::vector<float> boosted = {1.0F, -inf, 0.0F, 0.0F, 1.0F, -inf,
                                  0.0F, 0.0F, 0.5F, 0.2F, 0.0F, 0.0F};
    // One frame per speaker is boosted, here by 1. In speaker 0's tie frame 0 wins and goes from 1
    // to 2 while frame 1 keeps 1; speaker 1's frame 2, at index 2 * 4 + 1 = 9, goes from 0.2 to
    // 1.2.
    updater.boostTopKScores(boosted, 3, 1, 1.0F);
    EXPECT_EQ(boosted[0], 2.0F);
    EXPECT_EQ(boosted[4], 1.0F);
    EXPECT_FLOAT_EQ(boosted[9], 1.2F);
    EXPECT_EQ(boosted[1], -inf);
}

TEST(SortformerStateUpdaterTests, SigmoidOfEveryValue) {
    // The sigmoid of 0 is 1 / (1 + 1), which a float holds exactly, so plain equality works here;
    // the rounded values further down need a tolerance.
    EXPECT_EQ(SortformerStateUpdater::applySigmoid(std::vector<float>{0.0F}),
              std::vector<float>{0.5F});
    EXPECT_TRUE(SortformerStateUpdater::applySigmoid({}).empty());
    const std::vector<float> values =
        SortformerStateUpdater::applySigmoid(std::vector<float>{-2.0F, 3.0F});
    EXPECT_FLOAT_EQ(values[0], 0.11920292F);
    EXPECT_FLOAT_EQ(values[1], 0.95257413F);
}

} // namespace sortformerStateUpdaterTests
} // namespace
} // namespace kestrune
