/*
 * Pins the numbers of the catalogue streaming configuration, the raw names of the encoder
 * precisions, and the windows the planner hands out as audio arrives. The planner tests pass the
 * total number of samples so far, not the newly added ones, and compare the returned plan. A plan
 * reads as start sample, end sample, start frame (start / 1280) and look-ahead frames.
 * consumedSamples and the final-flush flag carry over between calls, so the order of the steps
 * matters.
 */
#include "Kestrune/ASR/Parakeet/Unified/UnifiedEncoderPrecision.h"
#include "Kestrune/ASR/Parakeet/Unified/UnifiedStreamingWindower.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {

using Plan = UnifiedStreamingWindower::WindowPlan;

TEST(UnifiedConfigTests, CatalogueGeometry) {
    // The numbers hang together: 70 + 13 + 13 frames of 1280 samples make the 122880 of the
    // window, 13 frames make 16640, and chunk plus look-ahead, 33280 samples at 16 kHz, last 2080
    // ms.
    const UnifiedConfig config = UnifiedConfig::catalogue();
    EXPECT_EQ(config.latencyMs(), 2080);
    EXPECT_EQ(config.windowSamples(), 122880);
    EXPECT_EQ(config.chunkSamples(), 16640);
    EXPECT_EQ(config.rightSamples(), 16640);
    EXPECT_EQ(config.contextSuffix(), "70_13_13");
}

TEST(UnifiedConfigTests, EncoderPrecisionRawValues) {
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("fp16"), UnifiedEncoderPrecision::fp16);
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("int8"), UnifiedEncoderPrecision::int8);
    // Matching is case-sensitive, and an unknown name gives nullopt instead of a default.
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("INT8"), std::nullopt);
    EXPECT_EQ(toRawValue(UnifiedEncoderPrecision::fp16), "fp16");
}

// One call to the planner and what it must answer.
struct Step {
    std::int64_t totalSamples;
    bool isFinal;
    std::optional<Plan> expected;
};

void runSteps(UnifiedStreamingWindower& windower, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.totalSamples << (step.isFinal ? " final" : ""));
        EXPECT_EQ(windower.nextWindow(step.totalSamples, step.isFinal), step.expected);
    }
}

// Plans non-final windows until one ends at `end`.
UnifiedStreamingWindower windowerAfterWindowEndingAt(std::int64_t end) {
    // `end` must be 0 or 33280 plus a multiple of 16640, because the loop stops only when
    // consumedSamples reaches it. For 116480 it plans six windows, for 0 none.
    UnifiedStreamingWindower windower{.config = UnifiedConfig::catalogue()};
    while (windower.consumedSamples < end) {
        EXPECT_TRUE(windower.nextWindow(end, false).has_value());
    }
    EXPECT_EQ(windower.consumedSamples, end);
    return windower;
}

TEST(UnifiedStreamingWindowerTests, FirstWindowsWaitForTheirLookAhead) {
    UnifiedStreamingWindower windower{.config = UnifiedConfig::catalogue()};
    runSteps(windower, {{33279, false, std::nullopt},
                        {33280, false, Plan{0, 33280, 0, 13}},
                        {49919, false, std::nullopt},
                        {49920, false, Plan{0, 49920, 0, 13}}});
    EXPECT_EQ(windower.consumedSamples, 49920);
    EXPECT_FALSE(windower.finalFlushEmitted);
}

TEST(UnifiedStreamingWindowerTests, FullWindowsSlideByOneChunk) {
    // 116480 is the last end whose window still starts at sample 0. The next end, 133120, minus
    // the window size of 122880 leaves 10240, which is frame 8.
    UnifiedStreamingWindower windower = windowerAfterWindowEndingAt(116480);
    runSteps(windower, {{133120, false, Plan{10240, 133120, 8, 13}},
                        {149760, false, Plan{26880, 149760, 21, 13}}});
}

TEST(UnifiedStreamingWindowerTests, FinalWindows) {
    struct Case {
        std::int64_t previousEnd;
        std::vector<Step> steps;
    };
    // 140000 - 122880 = 17120 is 13.375 frames, so that window starts at frame 14, sample 17920.
    // In the same way 200000 comes out at 60.25 frames and starts at frame 61. Rounding down would
    // make the window longer than 122880 samples.
    const std::vector<Case> cases{
        // No audio at all: nothing, and the planner stays open.
        {0, {{0, true, std::nullopt}, {33280, false, Plan{0, 33280, 0, 13}}}},
        {0,
         {{5000, true, Plan{0, 5000, 0, 0}},
          {5000, true, std::nullopt},
          {90000, false, std::nullopt}}},
        // A flush without new audio decodes the held-back look-ahead.
        {33280, {{33280, true, Plan{0, 33280, 0, 0}}, {33280, true, std::nullopt}}},
        {33280, {{40000, true, Plan{0, 40000, 0, 0}}}},
        // Off the frame grid, the start is rounded up to a whole frame.
        {133120, {{140000, true, Plan{17920, 140000, 14, 0}}}},
        // A full window comes before the final one.
        {133120,
         {{200000, true, Plan{26880, 149760, 21, 13}},
          {200000, true, Plan{43520, 166400, 34, 13}},
          {200000, true, Plan{60160, 183040, 47, 13}},
          {200000, true, Plan{76800, 199680, 60, 13}},
          {200000, true, Plan{78080, 200000, 61, 0}},
          {200000, true, std::nullopt}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "after " << testCase.previousEnd);
        UnifiedStreamingWindower windower = windowerAfterWindowEndingAt(testCase.previousEnd);
        runSteps(windower, testCase.steps);
    }
}

TEST(UnifiedStreamingWindowerTests, EmptyFinalCallLeavesThePlannerOpen) {
    UnifiedStreamingWindower windower{.config = UnifiedConfig::catalogue()};
    EXPECT_EQ(windower.nextWindow(0, true), std::nullopt);
    EXPECT_FALSE(windower.finalFlushEmitted);
    EXPECT_TRUE(windower.nextWindow(5000, true).has_value());
    EXPECT_TRUE(windower.finalFlushEmitted);
    // A nonzero count gives reset() something to clear.
    windower.decodedFrames = 4;
    windower.reset();
    EXPECT_EQ(windower.consumedSamples, 0);
    EXPECT_EQ(windower.decodedFrames, 0);
    EXPECT_FALSE(windower.finalFlushEmitted);
}

} // namespace
} // namespace kestrune
