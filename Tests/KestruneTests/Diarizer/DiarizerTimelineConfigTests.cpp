/*
 * Checks how a timeline configuration is built from frame counts or from seconds, and how an
 * activity value is derived from a probability. Both ways of building end in the same stored frame
 * counts, with seconds rounded to whole frames on the way in and computed back on request. Values
 * that cannot be turned into frames are refused at construction or by the setters, and the
 * timeline checks the configuration again when it takes it.
 */
#include "Kestrune/Diarizer/DiarizerActivityType.h"
#include "Kestrune/Diarizer/DiarizerTimeline.h"
#include "Kestrune/Diarizer/DiarizerTimelineConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace kestrune {
namespace {

using FrameSettings = DiarizerTimelineConfig::FrameSettings;
using DurationSettings = DiarizerTimelineConfig::DurationSettings;

TEST(DiarizerTimelineConfigTests, AbsentSlotsAndFrameDurationBecomeOneAndEightyMilliseconds) {
    const DiarizerTimelineConfig frames{FrameSettings{}};
    EXPECT_EQ(frames.numSpeakers, 1);
    EXPECT_EQ(frames.frameDurationSeconds, 0.08f);
    EXPECT_EQ(frames.onsetThreshold, 0.5f);
    EXPECT_EQ(frames.offsetThreshold, 0.5f);
    EXPECT_FALSE(frames.maxStoredFrames);
    EXPECT_TRUE(frames.storeSegments);

    // Settings given in seconds must lead to the same defaults as settings given in frames.
    const DiarizerTimelineConfig durations{DurationSettings{}};
    EXPECT_EQ(durations, frames);
}

TEST(DiarizerTimelineConfigTests, DurationsBecomeFramesRoundedHalfAwayFromZero) {
    const DiarizerTimelineConfig config{
        DurationSettings{.numSpeakers = 3,
                         .frameDurationSeconds = 0.5f,
                         .onsetPadSeconds = 0.25f,
                         .offsetPadSeconds = 0.75f,
                         .minDurationOn = 1.1f,
                         .minDurationOff = 0.2f,
                         .activityType = DiarizerActivityType::logits,
                         .maxStoredFrames = 40,
                         .storeSegments = false}};
    EXPECT_EQ(config.numSpeakers, 3);
    // At 0.5 s a frame: 0.25 s is 0.5 and becomes 1, 0.75 s is 1.5 and becomes 2, 1.1 s is 2.2 and
    // becomes 2, and 0.2 s is 0.4 and becomes 0. A short minimum can thus vanish entirely.
    EXPECT_EQ(config.onsetPadFrames, 1);
    EXPECT_EQ(config.offsetPadFrames, 2);
    EXPECT_EQ(config.minFramesOn, 2);
    EXPECT_EQ(config.minFramesOff, 0);
    EXPECT_EQ(config.activityType, DiarizerActivityType::logits);
    EXPECT_EQ(config.maxStoredFrames, 40);
    EXPECT_FALSE(config.storeSegments);
}

TEST(DiarizerTimelineConfigTests, SecondsViewsReadAndWriteTheFrameCounts) {
    DiarizerTimelineConfig config = DiarizerTimelineConfig::defaultConfig(2, 0.5f);
    config.onsetPadFrames = 3;
    EXPECT_FLOAT_EQ(config.onsetPadSeconds(), 1.5f);
    // Negative padding is accepted and rounds away from zero as well: -1.5 frames become -2.
    config.setOffsetPadSeconds(-0.75f);
    EXPECT_EQ(config.offsetPadFrames, -2);
    // Only the frame count is stored, so a duration may read back differently from what was set:
    // 2.25 s is 4.5 frames, rounded to 5, which reads as 2.5 s.
    config.setMinDurationOn(2.25f);
    EXPECT_EQ(config.minFramesOn, 5);
    EXPECT_FLOAT_EQ(config.minDurationOn(), 2.5f);
    config.setMinDurationOff(1.0f);
    EXPECT_FLOAT_EQ(config.minDurationOff(), 1.0f);
    EXPECT_THROW(config.setOnsetPadSeconds(std::nanf("")), std::invalid_argument);
}

TEST(DiarizerTimelineConfigTests, NamedDefaults) {
    const DiarizerTimelineConfig chosen = DiarizerTimelineConfig::defaultConfig(3, 0.1f);
    EXPECT_EQ(chosen, DiarizerTimelineConfig(
                          FrameSettings{.numSpeakers = 3, .frameDurationSeconds = 0.1f}));
    const DiarizerTimelineConfig sortformer = DiarizerTimelineConfig::sortformerDefault();
    // Four slots of 80 ms frames, with nothing else changed from the general defaults.
    EXPECT_EQ(sortformer, DiarizerTimelineConfig::defaultConfig(4, 0.08f));
    EXPECT_EQ(sortformer.onsetPadFrames + sortformer.offsetPadFrames + sortformer.minFramesOn +
                  sortformer.minFramesOff,
              0);
    EXPECT_EQ(sortformer.activityType, DiarizerActivityType::sigmoids);
}

TEST(DiarizerTimelineConfigTests, RefusesConfigurationsNoTimelineCanUse) {
    EXPECT_THROW(DiarizerTimelineConfig(FrameSettings{.numSpeakers = 0}), std::invalid_argument);
    EXPECT_THROW(DiarizerTimelineConfig(FrameSettings{.numSpeakers = -2}), std::invalid_argument);
    EXPECT_THROW(DiarizerTimelineConfig(FrameSettings{.maxStoredFrames = -1}),
                 std::invalid_argument);
    // Zero is a valid limit, distinct from an absent one; only negative limits are refused.
    EXPECT_NO_THROW(DiarizerTimelineConfig(FrameSettings{.maxStoredFrames = 0}));
    // 0.1 / 0 is infinite and fits no frame count.
    EXPECT_THROW(DiarizerTimelineConfig(
                     DurationSettings{.frameDurationSeconds = 0.0f, .onsetPadSeconds = 0.1f}),
                 std::invalid_argument);
    // The frame duration is positive here, but 1e30 / 1e-10 is 1e40, far beyond any integer frame
    // count.
    EXPECT_THROW(DiarizerTimelineConfig(
                     DurationSettings{.frameDurationSeconds = 1e-10f, .minDurationOff = 1e30f}),
                 std::invalid_argument);

    // A configuration edited into an invalid one after it was made is
    // refused by the timeline.
    DiarizerTimelineConfig edited = DiarizerTimelineConfig::defaultConfig(2, 0.08f);
    // The fields are public and can be changed without any check, so the constructor's validation
    // alone does not protect the timeline.
    edited.numSpeakers = 0;
    // The braces matter: with parentheses this statement would declare a new variable named
    // edited.
    EXPECT_THROW(DiarizerTimeline{edited}, std::invalid_argument);
}

TEST(DiarizerActivityTypeTests, EvaluatesProbabilitiesAsGivenOrAsClampedLogOdds) {
    struct Case {
        DiarizerActivityType type;
        float probability;
        float expected;
        float tolerance;
    };
    // Sigmoids pass through unchanged, even above 1. Logits are log(p / (1 - p)), so 0.75 gives
    // log 3 and 0.5 gives 0. At 0 and 1 that would be infinite, so p is first kept about 1e-6 away
    // from both ends, which limits the result to roughly 13.8 either way. The upper tolerance is
    // wider because 1 - 0.999999f is nearer 1.013e-6 in float, giving 13.80 and not 13.82.
    const Case cases[] = {
        {DiarizerActivityType::sigmoids, 0.3f, 0.3f, 0.0f},
        {DiarizerActivityType::sigmoids, 1.7f, 1.7f, 0.0f},
        {DiarizerActivityType::logits, 0.5f, 0.0f, 0.0f},
        {DiarizerActivityType::logits, 1.0f, 13.80f, 0.02f},
        {DiarizerActivityType::logits, 2.0f, 13.80f, 0.02f},
        {DiarizerActivityType::logits, 0.0f, -13.82f, 0.01f},
        {DiarizerActivityType::logits, -1.0f, -13.82f, 0.01f},
        {DiarizerActivityType::logits, 0.75f, std::log(3.0f), 1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probability);
        EXPECT_NEAR(evaluateActivity(c.type, c.probability), c.expected, c.tolerance);
    }
    // Shows where the upper clamp sits: a probability of 1 is treated exactly like 0.999999f.
    EXPECT_EQ(evaluateActivity(DiarizerActivityType::logits, 1.0f),
              evaluateActivity(DiarizerActivityType::logits, 0.999999f));
}

} // namespace
} // namespace kestrune
