/*
 * Pins down how a timeline turns frame predictions into finalized and tentative segments, and what
 * it stores and reports along the way. A table of single-chunk cases covers thresholds, pads,
 * minimum lengths and merging; the tests after it carry state over several calls, where the
 * scratch of the finalized frames decides how an open run continues. Others cover frame placement
 * and lookups, the storage bound, refusal of misaligned input, finalize, and running without
 * stored segments. Predictions are laid out frame by frame, with one value for each slot.
 */
#include "DiarizerTimelineTestSupport.h"
#include "Kestrune/Diarizer/DiarizerTimeline.h"
#include "Kestrune/Diarizer/DiarizerTimelineError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace diarizerTimelineTests {

using test::sameSpans;
using test::SegmentSpan;
using test::spansOf;
using FrameSettings = DiarizerTimelineConfig::FrameSettings;

// Hides the C library function of the same name inside this namespace.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct BuildCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and made
    // of letters, digits and underscores.
    std::string name;
    // Fields not set keep their defaults. For example, minFramesOn = 2 with minFramesOff = 1 drops
    // the one-frame run at frame 3 of {high, high, low, high, low, low}, and the earlier segment
    // [0, 2) is still finalized.
    FrameSettings settings;
    // The length must be a multiple of the slot count: the twelve values of the four-slot case are
    // three frames.
    std::vector<float> finalized;
    std::vector<float> tentative;
    // Ordered by slot and then by start, the order in which a chunk emits its segments.
    std::vector<SegmentSpan> expectedFinalized;
    // Tentative frames never finalize anything. {0.8, 0.8} followed by tentative {0.6, 0.1, 0.7}
    // gives [0, 3) with mean 2.2 / 3 = 0.733333 and [4, 5) with 0.7, and both stay tentative
    // although the first has ended.
    std::vector<SegmentSpan> expectedTentative;
};

class DiarizerTimelineBuildTests : public testing::TestWithParam<BuildCase> {};

TEST_P(DiarizerTimelineBuildTests, OneChunkFromAnEmptyTimeline) {
    const BuildCase& c = GetParam();
    DiarizerTimeline timeline{DiarizerTimelineConfig(c.settings)};
    const DiarizerTimelineUpdate update = timeline.addPredictions(c.finalized, c.tentative);

    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), c.expectedFinalized));
    EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), c.expectedTentative));
    for (const DiarizerSegment& segment : update.finalizedSegments) {
        EXPECT_TRUE(segment.isFinalized);
    }
    for (const DiarizerSegment& segment : update.tentativeSegments) {
        EXPECT_FALSE(segment.isFinalized);
    }

    // The speakers hold exactly what the update reported, slot by slot.
    std::vector<DiarizerSegment> held;
    std::vector<DiarizerSegment> heldTentative;
    for (const auto& [slot, speaker] : timeline.speakers()) {
        EXPECT_EQ(speaker->index(), slot);
        const auto finalized = speaker->finalizedSegments();
        const auto tentative = speaker->tentativeSegments();
        // Appending slot after slot reproduces the order of the update, so the same expected lists
        // serve for both.
        held.insert(held.end(), finalized.begin(), finalized.end());
        heldTentative.insert(heldTentative.end(), tentative.begin(), tentative.end());
    }
    EXPECT_TRUE(sameSpans(spansOf(held), c.expectedFinalized));
    EXPECT_TRUE(sameSpans(spansOf(heldTentative), c.expectedTentative));
}

const float high = 0.9f;
const float low = 0.1f;

// Activity is the mean over speech frames; bridged gaps and pads don't count. In {0.2, 0.7, 0.8,
// 0.3, 0.9} a minFramesOff of 2 bridges frame 3, giving 2.4 / 3 = 0.8. A segment is finalized only
// if it ends before the batch end less the pads and minFramesOff: ending at 2 in a batch of 4 with
// minFramesOff 3, it is held back since 4 - 3 = 1. In the threshold case 0.6 doesn't start a run,
// 0.7 does and 0.4 continues it, so the mean is 1.1 / 2 = 0.55.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiarizerTimelineBuildTests,
    testing::Values(BuildCase{"ClosedRunIsFinalizedAndOpenRunIsTentative",
                              {},
                              {0.2f, 0.7f, 0.8f, 0.3f, 0.9f},
                              {},
                              {{0, 1, 3, 0.75f}},
                              {{0, 4, 5, 0.9f}}},
                    BuildCase{"ShortGapMergesTheOpenRunIntoTheHeldBackSegment",
                              {.minFramesOff = 2},
                              {0.2f, 0.7f, 0.8f, 0.3f, 0.9f},
                              {},
                              {},
                              {{0, 1, 5, 0.8f}}},
                    BuildCase{"SegmentWellBeforeTheBatchEndIsFinalized",
                              {},
                              {high, high, low, low},
                              {},
                              {{0, 0, 2, 0.9f}},
                              {}},
                    BuildCase{"SegmentNearTheBatchEndIsHeldBack",
                              {.minFramesOff = 3},
                              {high, high, low, low},
                              {},
                              {},
                              {{0, 0, 2, 0.9f}}},
                    BuildCase{"ThresholdsAreStrictForOnsetAndInclusiveForOffset",
                              {.onsetThreshold = 0.6f, .offsetThreshold = 0.4f},
                              {0.6f, 0.7f, 0.4f, 0.3f, 0.3f},
                              {},
                              {{0, 1, 3, 0.55f}},
                              {}},
                    BuildCase{"ARunTooShortIsDroppedAndTheHeldBackSegmentComesBack",
                              {.minFramesOn = 2, .minFramesOff = 1},
                              {high, high, low, high, low, low},
                              {},
                              {{0, 0, 2, 0.9f}},
                              {}},
                    BuildCase{"ALoneShortRunLeavesNothing",
                              {.minFramesOn = 2},
                              {low, high, low, low, low},
                              {},
                              {},
                              {}},
                    BuildCase{"PadsWidenARunAndHoldItBackNearTheBatchEnd",
                              {.onsetPadFrames = 1, .offsetPadFrames = 1},
                              {low, low, low, low, low, high, high, high, low, low},
                              {},
                              {},
                              {{0, 4, 9, 0.9f}}},
                    BuildCase{"NotANumberEndsARunAndNeverStartsOne",
                              {},
                              {high, nan, nan, high, low, low},
                              {},
                              {{0, 0, 1, 0.9f}, {0, 3, 4, 0.9f}},
                              {}},
                    BuildCase{"OnlyTheSpeakingSlotOfFourGetsASpeaker",
                              {.numSpeakers = 4},
                              {low, high, low, low, low, 0.7f, low, low, low, low, low, low},
                              {},
                              {{1, 0, 2, 0.8f}},
                              {}},
                    BuildCase{"TentativeFramesExtendTheOpenRunWithoutClosingIt",
                              {},
                              {0.8f, 0.8f},
                              {0.6f, 0.1f, 0.7f},
                              {},
                              {{0, 0, 3, 0.733333f}, {0, 4, 5, 0.7f}}},
                    BuildCase{"SlotsEmitInOrderWithinAChunk",
                              {.numSpeakers = 2},
                              {high, low, high, high, low, high, low, low, low, low},
                              {},
                              {{0, 0, 2, 0.9f}, {1, 1, 3, 0.9f}},
                              {}}),
    [](const testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

// Relies on the default speaker count, under which each value is one frame; settings passed in
// shouldn't change that count.
DiarizerTimelineConfig oneSlot(FrameSettings settings = {}) {
    return DiarizerTimelineConfig(settings);
}

TEST(DiarizerTimelineTests, LogitActivityAveragesClampedLogOdds) {
    DiarizerTimeline timeline{oneSlot({.activityType = DiarizerActivityType::logits})};
    const DiarizerTimelineUpdate update = timeline.addPredictions({1.0f, 1.0f, 0.0f, 0.0f}, {});
    ASSERT_EQ(update.finalizedSegments.size(), 1u);
    // Each input of 1.0 is clamped to 0.999999 first; its log odds would otherwise be infinite.
    EXPECT_EQ(update.finalizedSegments[0].activity,
              evaluateActivity(DiarizerActivityType::logits, 0.999999f));
    // ln(0.999999 / 0.000001) is about 13.816, but the nearest float to 0.999999 brings it to
    // about 13.802.
    EXPECT_NEAR(update.finalizedSegments[0].activity, 13.80f, 0.02f);
}

TEST(DiarizerTimelineTests, APaddedSegmentIsFinalizedOnceABatchEndsFarEnoughAfterIt) {
    DiarizerTimeline timeline{oneSlot({.onsetPadFrames = 1, .offsetPadFrames = 1})};
    // The run covers frames 5 to 7 and the pads widen it to [4, 9). At batch end 10 the limit is
    // 10 - 2 = 8, so it is held back.
    const std::vector<float> tenFrames = {low, low, low, low, low, high, high, high, low, low};
    EXPECT_TRUE(timeline.addPredictions(tenFrames, {}).finalizedSegments.empty());

    // Batch end 11: the finalize limit 9 does not exceed the end 9.
    DiarizerTimelineUpdate update = timeline.addPredictions({low}, {});
    EXPECT_TRUE(update.finalizedSegments.empty());
    EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), {{0, 4, 9, 0.9f}}));

    // Batch end 12 puts the limit at 10, past the end 9. The segment moves from the tentative to
    // the finalized list and must not remain in both.
    update = timeline.addPredictions({low}, {});
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{0, 4, 9, 0.9f}}));
    EXPECT_TRUE(update.tentativeSegments.empty());
    EXPECT_TRUE(
        sameSpans(spansOf(timeline.speakers().at(0)->finalizedSegments()), {{0, 4, 9, 0.9f}}));
    EXPECT_EQ(timeline.speakers().at(0)->tentativeSegmentCount(), 0u);
}

TEST(DiarizerTimelineTests, AHeldBackSegmentMergesWithSpeechFromALaterChunk) {
    DiarizerTimeline timeline{oneSlot({.minFramesOff = 3})};
    // The segment [0, 2) is held back because the limit is 4 - 3 = 1; had it been finalized, it
    // could no longer grow.
    timeline.addPredictions({high, high, low, low}, {});
    // Frame 4 follows a gap of two frames, shorter than minFramesOff, so the run joins [0, 2) and
    // the result is [0, 5). The batch now ends at 9, and the limit 6 lies past that end.
    const DiarizerTimelineUpdate update = timeline.addPredictions({0.7f, low, low, low, low}, {});
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{0, 0, 5, (0.9f * 2 + 0.7f) / 3}}));
    EXPECT_TRUE(update.tentativeSegments.empty());
}

TEST(DiarizerTimelineTests, EveryCallRebuildsTheTentativeListsFromScratch) {
    DiarizerTimeline timeline{oneSlot()};
    timeline.addPredictions({0.2f, 0.7f, 0.8f, 0.3f, 0.9f}, {});
    for (int call = 0; call < 3; ++call) {
        // An empty call still reports the open run, each time from the unchanged scratch. If the
        // lists were appended to instead, the tentative count would grow with every pass.
        const DiarizerTimelineUpdate update = timeline.addPredictions({}, {});
        EXPECT_TRUE(update.finalizedSegments.empty());
        EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), {{0, 4, 5, 0.9f}}));
        EXPECT_EQ(timeline.speakers().at(0)->tentativeSegmentCount(), 1u);
        EXPECT_EQ(timeline.speakers().at(0)->finalizedSegmentCount(), 1u);
    }
    // Tentative frames leave the scratch alone: the next finalized frames
    // continue the run that started at frame 4.
    timeline.addPredictions({}, {0.9f, 0.9f, 0.1f});
    // Frame 5 at 0.5 still continues the run, and frame 6 ends it: (0.9 + 0.5) / 2 = 0.7. Had the
    // tentative 0.9 values reached the scratch, the mean would be higher and the end later.
    const DiarizerTimelineUpdate update = timeline.addPredictions({0.5f, 0.1f, 0.1f}, {});
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{0, 4, 6, 0.7f}}));
    EXPECT_EQ(timeline.numFinalizedFrames(), 8);
}

TEST(DiarizerTimelineTests, TheChunkStartIsReportedButTheCursorPlacesTheFrames) {
    DiarizerTimeline timeline{oneSlot()};
    // Claims to start at frame 100 while the timeline is at 0. The update hands the chunk back
    // unchanged, but the segments begin at the cursor.
    const DiarizerChunkResult chunk(100, {high, low, low}, 3, {high}, 1);
    const DiarizerTimelineUpdate update = timeline.addChunk(chunk);
    EXPECT_EQ(update.chunkResult, chunk);
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{0, 0, 1, 0.9f}}));
    EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), {{0, 3, 4, 0.9f}}));
    EXPECT_EQ(timeline.numFinalizedFrames(), 3);
    EXPECT_EQ(timeline.numTentativeFrames(), 1);
    EXPECT_EQ(timeline.numFrames(), 4);
    // Four frames of 0.08 seconds each, three of them finalized and one tentative.
    EXPECT_FLOAT_EQ(timeline.duration(), 0.32f);
    EXPECT_FLOAT_EQ(timeline.finalizedDuration(), 0.24f);
    EXPECT_FLOAT_EQ(timeline.tentativeDuration(), 0.08f);

    const DiarizerTimelineUpdate next = timeline.addPredictions({low}, {});
    // addPredictions makes its own chunk and starts it at the cursor, here after the three
    // finalized frames.
    EXPECT_EQ(next.chunkResult.startFrame(), 3);
    EXPECT_EQ(next.chunkResult.finalizedFrameCount(), 1);
    EXPECT_EQ(next.chunkResult.tentativeFrameCount(), 0);
}

TEST(DiarizerTimelineTests, MisalignedPredictionsAreRefusedWithNothingChanged) {
    DiarizerTimeline timeline{DiarizerTimelineConfig(FrameSettings{.numSpeakers = 2})};
    // Leaves segments, an open run and a tentative frame behind, so that a partial change by a
    // refused call would be visible.
    timeline.addPredictions({high, low, high, low, low, low}, {high, high});
    const DiarizerTimeline::Snapshot before = timeline.takeSnapshot();

    struct Case {
        std::vector<float> finalized;
        std::vector<float> tentative;
        DiarizerTimelineError::Case error;
        std::string text;
    };
    // The second case has both arrays misaligned and expects the finalized error, which fixes the
    // order of the two checks.
    const Case cases[] = {
        {std::vector<float>(7, high),
         {},
         DiarizerTimelineError::Case::misalignedFinalizedPredictions,
         "The number of finalized predictions (7) isn't a multiple of the speaker count (2)."},
        {std::vector<float>(7, high), std::vector<float>(3, high),
         DiarizerTimelineError::Case::misalignedFinalizedPredictions,
         "The number of finalized predictions (7) isn't a multiple of the speaker count (2)."},
        {{high, high},
         std::vector<float>(3, high),
         DiarizerTimelineError::Case::misalignedTentativePredictions,
         "The number of tentative predictions (3) isn't a multiple of the speaker count (2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The three entry points share the rule: 0 is addPredictions, 1 is addChunk and 2 is
        // rebuild.
        for (int form = 0; form < 3; ++form) {
            try {
                if (form == 0) {
                    timeline.addPredictions(c.finalized, c.tentative);
                } else if (form == 1) {
                    // The error reports the seven values actually passed, not the frame count of 3
                    // given next to them.
                    timeline.addChunk(DiarizerChunkResult(0, c.finalized, 3, c.tentative, 1));
                } else {
                    timeline.rebuild(c.finalized, c.tentative, false, true);
                }
                // Reached only if nothing was thrown. An exception of another type isn't caught
                // here and fails the test by itself.
                ADD_FAILURE() << "form " << form << " accepted misaligned predictions";
            } catch (const DiarizerTimelineError& error) {
                EXPECT_EQ(error.errorCase(), c.error);
                EXPECT_EQ(std::string(error.what()), c.text);
            }
            // Matters above all for rebuild, which here would discard the speakers: the check has
            // to come before the reset.
            EXPECT_TRUE(test::identicalSnapshots(timeline.takeSnapshot(), before));
        }
        EXPECT_THROW(DiarizerTimeline(c.finalized, c.tentative, timeline.config(), true),
                     DiarizerTimelineError);
    }
}

TEST(DiarizerTimelineTests, FinalizePromotesTentativeFramesAndSegments) {
    DiarizerTimeline timeline{oneSlot({.maxStoredFrames = 4})};
    timeline.addPredictions({high, low, low, high}, {high, low});
    timeline.finalize();

    EXPECT_EQ(timeline.numTentativeFrames(), 0);
    EXPECT_EQ(timeline.numFinalizedFrames(), 6);
    EXPECT_TRUE(timeline.tentativePredictions().empty());
    // Six frames in total, bounded to the last four, frames 2 to 5. The bound applies to promoted
    // frames too.
    EXPECT_EQ(timeline.finalizedPredictions(), (std::vector<float>{low, high, high, low}));
    const auto speaker = timeline.speakers().at(0);
    EXPECT_EQ(speaker->tentativeSegmentCount(), 0u);
    const std::vector<DiarizerSegment> finalized = speaker->finalizedSegments();
    // Both runs are now in the finalized list, including [3, 5), which was open and reached into
    // the tentative frames.
    EXPECT_TRUE(sameSpans(spansOf(finalized), {{0, 0, 1, 0.9f}, {0, 3, 5, 0.9f}}));
    EXPECT_TRUE(finalized[0].isFinalized);
    // The promoted segment changes lists as it is and keeps its flag, so membership in the
    // finalized list doesn't imply isFinalized.
    EXPECT_FALSE(finalized[1].isFinalized);

    // The scratch is that of the last finalized batch (a run open since
    // frame 3 with one frame counted), so the next low frame closes that run.
    const DiarizerTimelineUpdate next = timeline.addPredictions({low, low, low}, {});
    // The closing frame is at the cursor, 6, so the segment becomes [3, 6). Its mean is 0.9, from
    // the single frame the scratch had counted.
    EXPECT_TRUE(sameSpans(spansOf(next.finalizedSegments), {{0, 3, 6, 0.9f}}));
}

TEST(DiarizerTimelineTests, StoredPredictionsFollowTheBound) {
    DiarizerTimeline none{oneSlot({.maxStoredFrames = 0})};
    DiarizerTimeline two{oneSlot({.maxStoredFrames = 2})};
    DiarizerTimeline all{oneSlot()};
    for (DiarizerTimeline* timeline : {&none, &two, &all}) {
        timeline->addPredictions({0.1f, 0.2f, 0.3f}, {0.7f});
        // The second call replaces the tentative 0.7 instead of adding to it. That leaves five
        // finalized frames, 0 to 4, and tentative frames 5 and 6.
        timeline->addPredictions({0.4f, 0.5f}, {0.8f, 0.9f});
    }
    EXPECT_TRUE(none.finalizedPredictions().empty());
    // The cursor counts frames whether or not their predictions are stored.
    EXPECT_EQ(none.numFinalizedFrames(), 5);
    EXPECT_EQ(two.finalizedPredictions(), (std::vector<float>{0.4f, 0.5f}));
    EXPECT_EQ(all.finalizedPredictions(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));

    // Runs from one frame before the start to one past the last tentative frame, so both edges of
    // each range are checked.
    for (std::int64_t frame = -1; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(std::isnan(none.probability(0, frame)));
        // Lookups use timeline frame numbers, so the two stored frames answer to 3 and 4 and not
        // to 0 and 1.
        const bool storedInTwo = frame == 3 || frame == 4;
        EXPECT_EQ(std::isnan(two.probability(0, frame)), !storedInTwo);
        const bool storedInAll = frame >= 0 && frame < 5;
        EXPECT_EQ(std::isnan(all.probability(0, frame)), !storedInAll);
        if (storedInAll) {
            EXPECT_FLOAT_EQ(all.probability(0, frame), 0.1f * static_cast<float>(frame + 1));
        }
        // Tentative frames are numbered on from the cursor; asking for a finalized frame here
        // gives NaN.
        const bool tentative = frame == 5 || frame == 6;
        EXPECT_EQ(std::isnan(all.tentativeProbability(0, frame)), !tentative);
    }
    EXPECT_FLOAT_EQ(two.probability(0, 4), 0.5f);
    EXPECT_FLOAT_EQ(all.tentativeProbability(0, 6), 0.9f);
}

TEST(DiarizerTimelineTests, LookupsOutsideTheSlotsGiveNotANumber) {
    DiarizerTimeline timeline{DiarizerTimelineConfig(FrameSettings{.numSpeakers = 2})};
    timeline.addPredictions({0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f});
    // Frame 1 of slot 1 is value 1 * 2 + 1 = 3 of the array, 0.4.
    EXPECT_FLOAT_EQ(timeline.probability(1, 1), 0.4f);
    EXPECT_FLOAT_EQ(timeline.tentativeProbability(1, 2), 0.6f);
    for (const int slot : {-1, 2, 7}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(std::isnan(timeline.probability(slot, 1)));
        EXPECT_TRUE(std::isnan(timeline.tentativeProbability(slot, 2)));
    }
    // The extreme frame numbers must be turned away without overflow in the step from frame to
    // array index.
    EXPECT_TRUE(std::isnan(timeline.probability(0, std::numeric_limits<std::int64_t>::min())));
    EXPECT_TRUE(
        std::isnan(timeline.tentativeProbability(0, std::numeric_limits<std::int64_t>::max())));
}

TEST(DiarizerTimelineTests, ChunkLookupsGiveZeroOutsideTheirFrames) {
    const DiarizerChunkResult chunk(10, {0.1f, 0.2f, 0.3f, 0.4f}, 2, {0.5f, 0.6f}, 1);
    EXPECT_EQ(chunk.tentativeStartFrame(), 12);
    // Arguments are slot, frame within the chunk, and speaker count: 1 * 2 + 1 = 3 finds 0.4.
    // Unlike the timeline, a chunk counts frames from its own start and answers 0 instead of NaN.
    EXPECT_FLOAT_EQ(chunk.probability(1, 1, 2), 0.4f);
    EXPECT_FLOAT_EQ(chunk.tentativeProbability(0, 0, 2), 0.5f);
    EXPECT_EQ(chunk.probability(0, 2, 2), 0.0f);
    // Slot 2 of frame 0 would compute index 2, which holds 0.3 for slot 0 of frame 1, so the slot
    // needs a check of its own.
    EXPECT_EQ(chunk.probability(2, 0, 2), 0.0f);
    EXPECT_EQ(chunk.probability(-1, 0, 2), 0.0f);
    EXPECT_EQ(chunk.probability(0, -1, 2), 0.0f);
    EXPECT_EQ(chunk.tentativeProbability(0, 1, 2), 0.0f);
    // A frame count larger than the array it describes reads nothing past it.
    const DiarizerChunkResult overstated(0, {0.1f}, 5, {}, 0);
    // Frame 3 is within the stated five frames but past the single value present.
    EXPECT_EQ(overstated.probability(0, 3, 1), 0.0f);
}

TEST(DiarizerTimelineTests, WithoutStoredSegmentsUpdatesStillReportThem) {
    DiarizerTimeline timeline{oneSlot({.storeSegments = false})};
    const DiarizerTimelineUpdate update =
        timeline.addPredictions({0.2f, 0.7f, 0.8f, 0.3f, 0.9f}, {});
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{0, 1, 3, 0.75f}}));
    EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), {{0, 4, 5, 0.9f}}));
    // With storeSegments off no speaker is created, so the update is the only place the segments
    // can be read.
    EXPECT_TRUE(timeline.speakers().empty());
    EXPECT_FALSE(timeline.hasSegments());
    // Both upsert forms return null in this mode, even for a free slot within range.
    EXPECT_EQ(timeline.upsertSpeaker(std::string("Ada"), 0), nullptr);
    EXPECT_EQ(timeline.upsertSpeaker(std::make_shared<DiarizerSpeaker>(0), 0, false), nullptr);
    EXPECT_TRUE(timeline.speakers().empty());
}

} // namespace diarizerTimelineTests
} // namespace
} // namespace kestrune
