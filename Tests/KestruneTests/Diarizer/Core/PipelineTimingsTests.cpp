/*
 * Checks the arithmetic and the JSON form of the per-stage timings. Totals, percentages and the
 * slowest stage are derived from six stage durations given in pipeline order, whereas decoding
 * takes the totals as stored.
 */
#include "Kestrune/Diarizer/Core/PipelineTimings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// With a total of zero there is nothing to divide by, so the shares are an empty map rather than
// six undefined values. All six stages tie at zero, and the first wins.
TEST(PipelineTimingsTests, AllZeroTimingsHaveNoSharesAndNameTheFirstStage) {
    const PipelineTimings timings = PipelineTimings::fromStages(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(timings.totalInferenceSeconds, 0);
    EXPECT_EQ(timings.totalProcessingSeconds, 0);
    EXPECT_TRUE(timings.stagePercentages().empty());
    EXPECT_EQ(timings.bottleneckStage(), "Model Compilation");
}

// Inference is 2 + 2 = 4 and processing 1 + 2 + 2 = 5, so a 2 s stage has a share of 2 / 5 = 40
// percent. Segmentation and embedding tie, and the earlier one is named.
TEST(PipelineTimingsTests, TotalsSharesAndATieGoingToTheEarlierStage) {
    const PipelineTimings timings = PipelineTimings::fromStages(1, 0, 2, 2, 0, 0);
    EXPECT_EQ(timings.totalInferenceSeconds, 4);
    EXPECT_EQ(timings.totalProcessingSeconds, 5);
    EXPECT_EQ(timings.bottleneckStage(), "Segmentation");
    const std::map<std::string, double> shares = timings.stagePercentages();
    const std::map<std::string, double> expected = {
        {"Model Compilation", 20},    {"Audio Loading", 0},      {"Segmentation", 40},
        {"Embedding Extraction", 40}, {"Speaker Clustering", 0}, {"Post Processing", 0},
    };
    // Comparing sizes first catches a surplus stage, which the loop over the expected names would
    // miss.
    ASSERT_EQ(shares.size(), expected.size());
    for (const auto& [stage, share] : expected) {
        EXPECT_DOUBLE_EQ(shares.at(stage), share) << stage;
    }
}

TEST(PipelineTimingsTests, EachStageCanBeTheBottleneck) {
    const char* const names[] = {"Model Compilation",    "Audio Loading",      "Segmentation",
                                 "Embedding Extraction", "Speaker Clustering", "Post Processing"};
    for (int slowest = 0; slowest < 6; ++slowest) {
        double stage[6] = {1, 1, 1, 1, 1, 1};
        // Five stages of 1 and one of 3 add up to 8, and 3 / 8 is 37.5 percent.
        stage[slowest] = 3;
        const PipelineTimings timings =
            PipelineTimings::fromStages(stage[0], stage[1], stage[2], stage[3], stage[4], stage[5]);
        EXPECT_EQ(timings.bottleneckStage(), names[slowest]);
        EXPECT_DOUBLE_EQ(timings.stagePercentages().at(names[slowest]), 37.5);
    }
}

// The stages add up to 6.875, but the stored total is 7, and 99 is no sum of them either. Totals
// recomputed while decoding would therefore show up here.
TEST(PipelineTimingsTests, JsonKeepsTheStoredTotals) {
    const auto object = nlohmann::json::parse(R"({
        "modelCompilationSeconds": 1, "audioLoadingSeconds": 0.5, "segmentationSeconds": 2,
        "embeddingExtractionSeconds": 3, "speakerClusteringSeconds": 0.25,
        "postProcessingSeconds": 0.125, "totalInferenceSeconds": 99, "totalProcessingSeconds": 7
    })");
    const PipelineTimings timings = PipelineTimings::fromJson(object);
    EXPECT_EQ(timings.audioLoadingSeconds, 0.5);
    EXPECT_EQ(timings.postProcessingSeconds, 0.125);
    EXPECT_EQ(timings.totalInferenceSeconds, 99);
    EXPECT_EQ(timings.totalProcessingSeconds, 7);
    EXPECT_EQ(timings.toJson(), object);
    // Going through text as well shows that nothing is lost in printing and parsing.
    EXPECT_EQ(PipelineTimings::fromJson(nlohmann::json::parse(timings.toJson().dump())), timings);
}

TEST(PipelineTimingsTests, JsonWithoutAKeyOrWithATextFailsToDecode) {
    const nlohmann::json complete = PipelineTimings::fromStages(1, 2, 3, 4, 5, 6).toJson();
    // Six stages and two totals; the loop below then covers each required key.
    ASSERT_EQ(complete.size(), 8u);
    for (const auto& [key, value] : complete.items()) {
        nlohmann::json missing = complete;
        missing.erase(key);
        EXPECT_THROW(PipelineTimings::fromJson(missing), nlohmann::json::exception) << key;
        nlohmann::json text = complete;
        // Text that looks like a number is still refused, not converted.
        text[key] = "1";
        EXPECT_THROW(PipelineTimings::fromJson(text), nlohmann::json::exception) << key;
    }
    EXPECT_THROW(PipelineTimings::fromJson(nlohmann::json::array()), nlohmann::json::exception);
}

} // namespace
} // namespace kestrune
