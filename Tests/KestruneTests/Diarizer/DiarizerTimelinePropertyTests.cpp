/*
 * Feeds the same random predictions to two timelines, one in small chunks and one through a single
 * rebuild, and requires equal finalized segments in each slot. A round draws a configuration and a
 * frame-by-slot array from its seed, streams the array with random look-ahead, clears that
 * look-ahead, finalizes, and compares against the rebuilt timeline. A running total of compared
 * segments guards against the property holding merely because nothing was built.
 */
#include "Kestrune/Diarizer/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {
namespace diarizerTimelinePropertyTests {

using FrameSettings = DiarizerTimelineConfig::FrameSettings;
using Span = std::tuple<std::int64_t, std::int64_t, float>;

// A slot without a speaker and a speaker without finalized segments both give an empty list, so
// the two compare equal. The tuple leaves out the segment id and isFinalized, which therefore
// can't make a comparison fail.
std::vector<Span> finalizedSpans(const DiarizerTimeline& timeline, int slot) {
    std::vector<Span> spans;
    const DiarizerTimeline::SpeakerMap speakers = timeline.speakers();
    if (const auto speaker = speakers.find(slot); speaker != speakers.end()) {
        for (const DiarizerSegment& segment : speaker->second->finalizedSegments()) {
            spans.emplace_back(segment.startFrame, segment.endFrame, segment.activity);
        }
    }
    return spans;
}

// Streaming the finalized frames chunk by chunk (with throw-away tentative
// frames in between) and then finalizing gives every slot the same
// segments as building all frames at once.
TEST(DiarizerTimelinePropertyTests, StreamingInChunksMatchesOneCompleteRebuild) {
    std::size_t segmentsCompared = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto between = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const auto chance = [&random](double p) {
            return std::bernoulli_distribution(p)(random);
        };

        // Onset lies between 0.3 and 0.7, and offset is 0 to 0.2 below it, so offset never exceeds
        // onset.
        const float onset = 0.3f + 0.1f * static_cast<float>(between(0, 4));
        const DiarizerTimelineConfig config{FrameSettings{
            .numSpeakers = between(1, 4),
            .onsetThreshold = onset,
            .offsetThreshold = onset - 0.1f * static_cast<float>(between(0, 2)),
            .onsetPadFrames = between(0, 2),
            .offsetPadFrames = between(0, 2),
            .minFramesOn = between(0, 3),
            .minFramesOff = between(0, 4),
            .activityType =
                chance(0.5) ? DiarizerActivityType::sigmoids : DiarizerActivityType::logits,
        }};
        const auto n = static_cast<std::size_t>(config.numSpeakers);

        // Speech comes in stretches, so runs, gaps and merges all occur.
        const auto frames = static_cast<std::size_t>(between(0, 80));
        std::vector<float> predictions(frames * n);
        // Persists across frames: a slot redraws its level in a quarter of the frames on average
        // and otherwise keeps it, which is what forms the stretches.
        std::vector<float> level(n, 0.0f);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (std::size_t slot = 0; slot < n; ++slot) {
                if (chance(0.25)) {
                    level[slot] = chance(0.5) ? 0.8f : 0.2f;
                }
                float p = std::clamp(
                    level[slot] + std::uniform_real_distribution<float>(-0.35f, 0.35f)(random),
                    0.0f, 1.0f);
                // Set after the clamp, so the value reaches the timeline as a real NaN and
                // interrupts a run there.
                if (chance(0.02)) {
                    p = std::numeric_limits<float>::quiet_NaN();
                }
                predictions[frame * n + slot] = p;
            }
        }

        DiarizerTimeline streamed{config};
        std::size_t fed = 0;
        while (fed < frames) {
            // May be 0, which gives a call with look-ahead only; min keeps the last chunk inside
            // the array.
            const std::size_t size = std::min<std::size_t>(between(0, 7), frames - fed);
            const std::vector<float> chunk(predictions.begin() + static_cast<long>(fed * n),
                                           predictions.begin() +
                                               static_cast<long>((fed + size) * n));
            // Unrelated to the real frames that follow, so any trace it left in the finalized
            // state would show up as a difference.
            std::vector<float> lookAhead(static_cast<std::size_t>(between(0, 3)) * n);
            for (float& p : lookAhead) {
                p = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            }
            streamed.addPredictions(chunk, lookAhead);
            fed += size;
        }
        // Replaces the last look-ahead with nothing. Without this call finalize would promote
        // those random frames and the streamed cursor would run past the frame count.
        streamed.addPredictions({}, {});
        streamed.finalize();

        DiarizerTimeline whole{config};
        whole.rebuild(predictions, {}, false, true);

        EXPECT_EQ(streamed.numFinalizedFrames(), whole.numFinalizedFrames());
        for (int slot = 0; slot < config.numSpeakers; ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            const std::vector<Span> expected = finalizedSpans(whole, slot);
            // Activities are compared exactly, without a tolerance.
            EXPECT_EQ(finalizedSpans(streamed, slot), expected);
            segmentsCompared += expected.size();
        }
    }
    // The generated streams exercise the building, not just empty slots.
    EXPECT_GT(segmentsCompared, 1000u);
}

} // namespace diarizerTimelinePropertyTests
} // namespace
} // namespace kestrune
