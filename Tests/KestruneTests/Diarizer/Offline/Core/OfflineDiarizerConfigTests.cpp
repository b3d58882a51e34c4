/*
 * Pins down the diarizer configuration: its default values, its flat constructor and accessors,
 * its validation rules and the sample counts derived from it. The validation part is a table in
 * which each row edits a default configuration and names the error that validate() must then
 * throw, or none. The table also fixes inclusive bounds and, where a row breaks two rules, which
 * one is reported. The last test checks how the error type joins a prefix and a detail into its
 * description.
 */
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace offlineDiarizerConfigTests {

using Config = OfflineDiarizerConfig;
using Case = OfflineDiarizationError::Case;

TEST(OfflineDiarizerConfigTests, DefaultsAreTheCommunityPresetsAndValidate) {
    const Config config = Config::defaults();
    // Comparing whole objects ties defaults() to the presets, while the literal checks below pin
    // the numbers, so a changed preset cannot pass unnoticed just because both sides moved
    // together.
    EXPECT_EQ(config, Config(Config::Segmentation::community(), Config::Embedding::community(),
                             Config::Clustering::community(), Config::VBx::community(),
                             Config::PostProcessing::community(), Config::Export::none(), false));
    EXPECT_DOUBLE_EQ(config.segmentation.windowDurationSeconds, 10.0);
    EXPECT_EQ(config.segmentation.sampleRate, 16000);
    EXPECT_DOUBLE_EQ(config.segmentation.stepRatio, 0.2);
    EXPECT_EQ(config.embedding.batchSize, 32);
    EXPECT_TRUE(config.embedding.excludeOverlap);
    EXPECT_EQ(config.embedding.skipStrategy, Config::EmbeddingSkipStrategy::none());
    EXPECT_DOUBLE_EQ(config.clustering.threshold, 0.6);
    EXPECT_DOUBLE_EQ(config.clustering.warmStartFa, 0.07);
    EXPECT_DOUBLE_EQ(config.clustering.warmStartFb, 0.8);
    EXPECT_FALSE(config.clustering.numSpeakers.has_value());
    EXPECT_EQ(config.vbx.maxIterations, 20);
    EXPECT_DOUBLE_EQ(config.vbx.convergenceTolerance, 0.0001);
    EXPECT_DOUBLE_EQ(config.postProcessing.minGapDurationSeconds, 0.1);
    EXPECT_TRUE(config.postProcessing.exclusiveSegments);
    EXPECT_FALSE(config.exportSettings.embeddingsPath.has_value());
    EXPECT_FALSE(config.exposeChunkEmbeddings);
    EXPECT_NO_THROW(config.validate());
    // 10 s × 16000 samples per second gives 160000, and a step ratio of 0.2 of that gives 32000.
    EXPECT_EQ(config.samplesPerWindow(), 160000);
    EXPECT_EQ(config.samplesPerStep(), 32000);
}

TEST(OfflineDiarizerConfigTests, FlatConstructorAndAccessorsReachTheNestedFields) {
    // The arguments are positional and many share a type, so neighbours of the same type get
    // different values here; two swapped parameters would then fail the checks below.
    Config config(0.5, 0.1, 0.9, 5.0, 8000, 0.5, 16, false,
                  Config::EmbeddingSkipStrategy::maskSimilarity(0.95f), 2.0, 0.3, false, 0.6f, 0.4f,
                  0.25, 0.75, 7, 0.01, std::string("/tmp/embeddings.json"));
    EXPECT_DOUBLE_EQ(config.clustering.threshold, 0.5);
    EXPECT_DOUBLE_EQ(config.clustering.warmStartFa, 0.1);
    EXPECT_DOUBLE_EQ(config.clustering.warmStartFb, 0.9);
    EXPECT_DOUBLE_EQ(config.segmentation.windowDurationSeconds, 5.0);
    EXPECT_EQ(config.segmentation.sampleRate, 8000);
    EXPECT_DOUBLE_EQ(config.segmentation.stepRatio, 0.5);
    EXPECT_EQ(config.embedding.batchSize, 16);
    EXPECT_FALSE(config.embedding.excludeOverlap);
    EXPECT_EQ(config.embedding.skipStrategy.kind(),
              Config::EmbeddingSkipStrategy::Kind::maskSimilarity);
    EXPECT_FLOAT_EQ(config.embedding.skipStrategy.threshold(), 0.95f);
    EXPECT_DOUBLE_EQ(config.embedding.minSegmentDurationSeconds, 2.0);
    EXPECT_DOUBLE_EQ(config.postProcessing.minGapDurationSeconds, 0.3);
    EXPECT_FALSE(config.postProcessing.exclusiveSegments);
    EXPECT_FLOAT_EQ(config.segmentation.speechOnsetThreshold, 0.6f);
    EXPECT_FLOAT_EQ(config.segmentation.speechOffsetThreshold, 0.4f);
    EXPECT_DOUBLE_EQ(config.segmentation.minDurationOn, 0.25);
    EXPECT_DOUBLE_EQ(config.segmentation.minDurationOff, 0.75);
    EXPECT_EQ(config.vbx.maxIterations, 7);
    EXPECT_DOUBLE_EQ(config.vbx.convergenceTolerance, 0.01);
    EXPECT_EQ(config.exportSettings.embeddingsPath, "/tmp/embeddings.json");
    // The flat constructor takes no argument for these, so they must stay unset. The optionals are
    // tested for presence and not for their value, and a single one that is set fails the line.
    EXPECT_FALSE(config.clustering.minSpeakers || config.clustering.maxSpeakers ||
                 config.clustering.numSpeakers || config.exposeChunkEmbeddings);

    // The setters must write to the same nested fields that the constructor filled. For example,
    // setFb(0.5) replaces the 0.9 passed above, and Fb() reads it back.
    config.setClusteringThreshold(0.7);
    config.setFb(0.5);
    config.setSegmentationStepRatio(0.25);
    config.setSpeechOffsetThreshold(0.3f);
    config.setEmbeddingBatchSize(8);
    config.setMaxVBxIterations(3);
    config.setMinGapDuration(0.2);
    // An empty optional clears the path given to the constructor, which turns the setting off
    // again.
    config.setEmbeddingExportPath(std::nullopt);
    EXPECT_DOUBLE_EQ(config.clustering.threshold, 0.7);
    EXPECT_DOUBLE_EQ(config.Fb(), 0.5);
    EXPECT_DOUBLE_EQ(config.segmentation.stepRatio, 0.25);
    EXPECT_FLOAT_EQ(config.segmentation.speechOffsetThreshold, 0.3f);
    EXPECT_EQ(config.embedding.batchSize, 8);
    EXPECT_EQ(config.vbx.maxIterations, 3);
    EXPECT_DOUBLE_EQ(config.postProcessing.minGapDurationSeconds, 0.2);
    EXPECT_FALSE(config.embeddingExportPath().has_value());
}

TEST(OfflineDiarizerConfigTests, WithSpeakersReplacesTheSpeakerCountSettingsOnly) {
    // Starting from limits 2 and 5 gives withSpeakers(3) something to clear; from the defaults, a
    // call that forgot to reset the limits would still pass.
    const Config bounded = Config::defaults().withSpeakers(2, 5);
    const Config exact = bounded.withSpeakers(3);
    EXPECT_EQ(exact.clustering.numSpeakers, 3);
    EXPECT_FALSE(exact.clustering.minSpeakers.has_value());
    EXPECT_FALSE(exact.clustering.maxSpeakers.has_value());

    // Going back from an exact count to a range has to drop the 3, because each call replaces all
    // three speaker settings and does not merge with the earlier ones.
    const Config reopened = exact.withSpeakers(2, std::nullopt);
    EXPECT_EQ(reopened.clustering.minSpeakers, 2);
    EXPECT_FALSE(reopened.clustering.maxSpeakers.has_value());
    EXPECT_FALSE(reopened.clustering.numSpeakers.has_value());

    // Full equality with the defaults plus one changed field shows that the chain of three calls
    // left no trace anywhere else in the configuration.
    Config expected = Config::defaults();
    expected.clustering.minSpeakers = 2;
    EXPECT_EQ(reopened, expected);
}

// One row of the table: change edits a default configuration, and message is compared only when
// errorCase is set.
struct ValidationCase {
    std::string name;
    std::function<void(Config&)> change;
    // Nothing when the configuration is valid.
    std::optional<Case> errorCase = std::nullopt;
    std::string message = {};
};

class OfflineDiarizerConfigValidationTests : public testing::TestWithParam<ValidationCase> {};

TEST_P(OfflineDiarizerConfigValidationTests, ReportsTheFirstBrokenRule) {
    const ValidationCase& test = GetParam();
    Config config = Config::defaults();
    test.change(config);
    // Rows without an errorCase leave here, so everything below may insist on an exception.
    if (!test.errorCase) {
        EXPECT_NO_THROW(config.validate());
        return;
    }
    try {
        config.validate();
        // Reached only if validate() returned normally. FAIL() also leaves the test, so a missing
        // exception is not mistaken for a pass.
        FAIL() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.errorCase(), *test.errorCase);
        // message() is the bare detail; the prefix such as "Invalid configuration: " belongs to
        // the description and is not part of this comparison.
        EXPECT_EQ(error.message(), test.message);
    }
}

// Namespace scope lets the lambdas below use it without a capture. Ordered comparisons with NaN
// are false, so a rule written as "reject when value <= 0" would let it through; the NaN rows
// guard against that.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The last argument turns the row's name into the test's name suffix, so names must be unique and
// consist of characters that GoogleTest accepts in test names, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(
    Rules, OfflineDiarizerConfigValidationTests,
    testing::Values(
        ValidationCase{"ThresholdOfSqrt2",
                       [](Config& c) {
                           // The upper bound is inclusive: exactly sqrt(2), about 1.414, has to be
                           // accepted, while the 1.5 of the next row is over it.
                           c.clustering.threshold = std::numbers::sqrt2;
                       }},
        ValidationCase{"ThresholdAboveSqrt2", [](Config& c) { c.clustering.threshold = 1.5; },
                       Case::invalidConfiguration,
                       "clustering.threshold must be within (0, sqrt(2)], got 1.5"},
        ValidationCase{"ThresholdZero", [](Config& c) { c.clustering.threshold = 0; },
                       Case::invalidConfiguration,
                       "clustering.threshold must be within (0, sqrt(2)], got 0.0"},
        ValidationCase{"ThresholdNaN", [](Config& c) { c.clustering.threshold = nan; },
                       Case::invalidConfiguration,
                       "clustering.threshold must be within (0, sqrt(2)], got nan"},
        ValidationCase{"FbZero", [](Config& c) { c.clustering.warmStartFb = 0; },
                       Case::invalidConfiguration,
                       "clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=0.0)"},
        ValidationCase{"WindowAndToleranceBothBroken",
                       [](Config& c) {
                           // Two rules are broken at once and only the window is reported, so the
                           // window check has to stay ahead of the tolerance check in validate().
                           c.segmentation.windowDurationSeconds = -2.0;
                           c.vbx.convergenceTolerance = 0;
                       },
                       Case::invalidConfiguration,
                       "segmentation.windowDurationSeconds must be positive, got -2.0"},
        ValidationCase{"SampleRateZero", [](Config& c) { c.segmentation.sampleRate = 0; },
                       Case::invalidConfiguration, "sampleRate must be positive"},
        ValidationCase{"StepRatioOne",
                       [](Config& c) {
                           // The bound is inclusive: at 1 each window starts where the previous
                           // one ends. A ratio of 1.25 would leave a quarter of a window unread
                           // between them.
                           c.segmentation.stepRatio = 1.0;
                       }},
        ValidationCase{"StepRatioAboveOne", [](Config& c) { c.segmentation.stepRatio = 1.25; },
                       Case::invalidConfiguration,
                       "segmentation.stepRatio must be within (0, 1], got 1.25"},
        ValidationCase{"BatchZero", [](Config& c) { c.embedding.batchSize = 0; },
                       Case::invalidBatchSize, "embeddingBatchSize must be > 0"},
        ValidationCase{"Batch32",
                       [](Config& c) {
                           // The largest batch still accepted; 33 in the next row is refused with
                           // a message of its own, different from the one for 0.
                           c.embedding.batchSize = 32;
                       }},
        ValidationCase{"Batch33", [](Config& c) { c.embedding.batchSize = 33; },
                       Case::invalidBatchSize,
                       "embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        ValidationCase{"IterationsZero", [](Config& c) { c.vbx.maxIterations = 0; },
                       Case::invalidConfiguration, "maxVBxIterations must be > 0, got 0"},
        ValidationCase{"ToleranceZero", [](Config& c) { c.vbx.convergenceTolerance = 0; },
                       Case::invalidConfiguration, "convergenceTolerance must be positive"},
        ValidationCase{"MinSegmentNegative",
                       [](Config& c) { c.embedding.minSegmentDurationSeconds = -0.5; },
                       Case::invalidConfiguration, "embedding.minSegmentDuration must be >= 0"},
        ValidationCase{"MinGapNegative",
                       [](Config& c) { c.postProcessing.minGapDurationSeconds = -0.1; },
                       Case::invalidConfiguration, "minGapDuration must be >= 0"},
        ValidationCase{"MinDurationOnNaN", [](Config& c) { c.segmentation.minDurationOn = nan; },
                       Case::invalidConfiguration, "segmentation.minDurationOn must be >= 0"},
        ValidationCase{"MinDurationOffNegative",
                       [](Config& c) { c.segmentation.minDurationOff = -1; },
                       Case::invalidConfiguration, "segmentation.minDurationOff must be >= 0"},
        ValidationCase{"OnsetAboveOne",
                       [](Config& c) {
                           c.segmentation.speechOnsetThreshold = 1.2f;
                           // Keeps the offset below the onset, so that the onset above 1 is the
                           // only broken rule and the expected message does not depend on the
                           // default offset.
                           c.segmentation.speechOffsetThreshold = 0.5f;
                       },
                       Case::invalidConfiguration,
                       "speechOnsetThreshold must be within [0, 1], got 1.2"},
        ValidationCase{"OffsetAboveOnset",
                       [](Config& c) { c.segmentation.speechOffsetThreshold = 0.6f; },
                       Case::invalidConfiguration,
                       "speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
        ValidationCase{"OffsetEqualsOnset",
                       [](Config& c) {
                           // Equal thresholds are allowed. Both are set, so the row does not rely
                           // on the default onset.
                           c.segmentation.speechOnsetThreshold = 0.5f;
                           c.segmentation.speechOffsetThreshold = 0.5f;
                       }}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST(OfflineDiarizerConfigTests, SampleCountsTruncateAndKeepAStepOfOne) {
    Config config = Config::defaults();
    config.segmentation.windowDurationSeconds = 0.99999;
    config.segmentation.sampleRate = 3;
    EXPECT_EQ(config.samplesPerWindow(), 2); // 2.99997 truncated
    // A step of 0 would put all windows at the same offset, which is why the count has a lower
    // limit of 1.
    config.segmentation.stepRatio = 0.1;
    EXPECT_EQ(config.samplesPerStep(), 1); // 0.2 truncates to 0, kept at 1

    config = Config::defaults();
    config.segmentation.stepRatio = 1.0;
    // With a ratio of 1 the step equals the whole window of 10 s × 16000 samples.
    EXPECT_EQ(config.samplesPerStep(), 160000);
}

TEST(OfflineDiarizerConfigTests, UnusableSampleCountsAreConfigurationErrors) {
    // None of these gives a count that fits an integer, and converting such a double is undefined
    // behaviour in C++, so the check has to come before the cast. Testing for a finite value is
    // not enough: 1e300 × 16000 is 1.6e304, still finite but far out of range.
    for (const double window : {std::numeric_limits<double>::infinity(), nan, 1e300}) {
        Config config = Config::defaults();
        config.segmentation.windowDurationSeconds = window;
        try {
            [[maybe_unused]] const auto count = config.samplesPerWindow();
            FAIL() << window;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.errorCase(), Case::invalidConfiguration) << window;
        }
        // The step is a share of the window, so an unusable window has to surface here as the same
        // error type and not as a small or negative step.
        EXPECT_THROW([[maybe_unused]] const auto step = config.samplesPerStep(),
                     OfflineDiarizationError);
    }
}

TEST(OfflineDiarizationErrorTests, DescriptionsArePrefixAndMessage) {
    // This case carries no detail, so its description is the whole text. The others put ": "
    // between prefix and detail, and both what() and errorDescription() give the joined form.
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
    EXPECT_EQ(OfflineDiarizationError::modelNotLoaded("Embedding").errorDescription(),
              "Model not loaded: Embedding");
    EXPECT_STREQ(OfflineDiarizationError::invalidConfiguration("x").what(),
                 "Invalid configuration: x");
    EXPECT_STREQ(OfflineDiarizationError::invalidBatchSize("x").what(), "Invalid batch size: x");
    EXPECT_STREQ(OfflineDiarizationError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("x").what(), "Failed to export data: x");
}

} // namespace offlineDiarizerConfigTests
} // namespace
} // namespace kestrune
