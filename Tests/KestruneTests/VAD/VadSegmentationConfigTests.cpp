/*
 * Checks the arithmetic that turns segmentation settings in seconds into sample counts and
 * thresholds, and the validation that runs when a VadSegmentationConfig is built from its Values.
 * The expected counts assume 16 kHz. A last test covers the same conversion for the ends of a
 * VadSegment.
 */
#include "Kestrune/VAD/VadSegment.h"
#include "Kestrune/VAD/VadSegmentationConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace kestrune {
namespace {

using Values = VadSegmentationConfig::Values;

// At 16 kHz, 2400 samples are 0.15 s, 12000 are 0.75 s, 1600 are 0.1 s and 1568 are 0.098 s. The
// maximum has a chunk and both paddings taken off: 224000 (14 s) - 4096 - 2 x 1600 = 216704.
TEST(VadSegmentationConfig, TheDefaultsGiveTheDocumentedCountsAndThresholds) {
    const VadSegmentationConfig config;
    EXPECT_EQ(config.minSpeechSamples(), 2400);
    EXPECT_EQ(config.minSilenceSamples(), 12000);
    EXPECT_EQ(config.paddingSamples(), 1600);
    EXPECT_EQ(config.splitCandidateMinimumSamples(), 1568);
    EXPECT_EQ(config.maxSpeechSamples(), 216704);
    EXPECT_FLOAT_EQ(config.speechThreshold(0.85f), 0.85f);
    EXPECT_FLOAT_EQ(config.silenceThreshold(0.85f), 0.70f);
}

TEST(VadSegmentationConfig, ThresholdsFollowTheNegativeThresholdAndItsOffset) {
    struct Case {
        std::optional<float> negative;
        float offset;
        float base;
        float speech;
        float silence;
    };
    // Without a negative threshold, speech uses the base and silence the base less the offset: 0.5
    // - 0.15 = 0.35. With one, the base plays no part: 0.4 is the silence threshold and 0.4 + 0.15
    // = 0.55 the speech threshold.
    const Case cases[] = {
        {std::nullopt, 0.15f, 0.5f, 0.5f, 0.35f},
        // A difference at or below 0.01 gives 0.01.
        {std::nullopt, 0.15f, 0.1f, 0.1f, 0.01f},
        {0.4f, 0.15f, 0.85f, 0.55f, 0.4f},
        // The speech threshold is capped at 1.
        {0.95f, 0.15f, 0.85f, 1.0f, 0.95f},
    };
    for (const Case& entry : cases) {
        Values values;
        values.negativeThreshold = entry.negative;
        values.negativeThresholdOffset = entry.offset;
        const VadSegmentationConfig config(values);
        EXPECT_FLOAT_EQ(config.speechThreshold(entry.base), entry.speech);
        EXPECT_FLOAT_EQ(config.silenceThreshold(entry.base), entry.silence);
        EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(entry.base),
                        entry.negative.value_or(std::max(entry.base - entry.offset, 0.01f)));
    }
}

TEST(VadSegmentationConfig, MaximumSpeechIsUnlimitedOnlyForInfinity) {
    Values values;
    values.maxSpeechDuration = std::numeric_limits<double>::infinity();
    // No value means no limit, which differs from the 0 below: 0.3 s is 4800 samples, less 7296
    // for chunk and paddings, and the negative result becomes 0.
    EXPECT_FALSE(VadSegmentationConfig(values).maxSpeechSamples().has_value());
    // Shorter than a chunk and the paddings: no room at all.
    values.maxSpeechDuration = 0.3;
    EXPECT_EQ(VadSegmentationConfig(values).maxSpeechSamples(), 0);
}

TEST(VadSegmentationConfig, ValuesOutsideTheirRangesAreRefusedByName) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string field;
        std::function<void(Values&)> change;
    };
    const Case cases[] = {
        {"minSpeechDuration",
         [](Values& v) {
             v.minSpeechDuration = -0.1;
         }},
        {"minSpeechDuration",
         [=](Values& v) {
             v.minSpeechDuration = infinity;
         }},
        {"minSilenceDuration",
         [=](Values& v) {
             v.minSilenceDuration = nan;
         }},
        {"maxSpeechDuration",
         [](Values& v) {
             v.maxSpeechDuration = 0;
         }},
        {"maxSpeechDuration",
         [=](Values& v) {
             v.maxSpeechDuration = nan;
         }},
        {"maxSpeechDuration",
         [](Values& v) {
             // Finite and positive, but its sample count is far beyond a 64-bit integer, so it is
             // refused where infinity is accepted as unlimited.
             v.maxSpeechDuration = 1e300;
         }},
        {"speechPadding",
         [](Values& v) {
             v.speechPadding = -1;
         }},
        {"speechPadding",
         [](Values& v) {
             // 6e14 s x 16000 = 9.6e18 samples, just above the 64-bit limit of about 9.22e18.
             v.speechPadding = 6e14;
         }},
        {"silenceThresholdForSplit",
         [](Values& v) {
             v.silenceThresholdForSplit = 1.5f;
         }},
        {"negativeThreshold",
         [](Values& v) {
             v.negativeThreshold = -0.2f;
         }},
        {"negativeThresholdOffset",
         [](Values& v) {
             v.negativeThresholdOffset = -0.1f;
         }},
        {"minSilenceAtMaxSpeech",
         [](Values& v) {
             v.minSilenceAtMaxSpeech = -0.001;
         }},
    };
    for (const Case& entry : cases) {
        // Fresh defaults for each case, so one field alone is out of range and the message must
        // name that field.
        Values values;
        entry.change(values);
        try {
            const VadSegmentationConfig config(values);
            ADD_FAILURE() << entry.field << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(entry.field));
        }
    }
}

TEST(VadSegment, SampleViewsTruncateEachEndFirst) {
    // 0.10009 s is sample 1601.44 and 0.20006 s is sample 3200.96. Both are cut, not rounded, to
    // 1601 and 3200, and the count is their difference, 1599. The duration stays in seconds and is
    // not cut.
    const VadSegment segment{0.10009, 0.20006};
    EXPECT_EQ(segment.startSample(16000), 1601);
    EXPECT_EQ(segment.endSample(16000), 3200);
    EXPECT_EQ(segment.sampleCount(16000), 1599);
    EXPECT_DOUBLE_EQ(segment.duration(), 0.20006 - 0.10009);
}

} // namespace
} // namespace kestrune
