/*
 * Runs the segmentation processor against a scripted model with fixed scores, and the powerset
 * conversion directly on score tables. A test picks the output tensor, the model returns it
 * whatever audio it gets, and the processor turns each frame's best class into three 0/1 speaker
 * flags. Class 0 is silence, classes 1 to 3 are one speaker each, and classes 4 to 6 are the pairs
 * 0+1, 0+2 and 1+2. Outputs that cannot be read this way have to end in a DiarizerError with an
 * exact message.
 */
#include "Kestrune/Diarizer/Segmentation/PowersetConversion.h"
#include "Kestrune/Diarizer/Segmentation/SegmentationProcessor.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "Support/ScriptedTorchModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace kestrune::test {
namespace {
namespace segmentationProcessorTests {

using testing::ElementsAre;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A segmentation model answering fixed scores of the given shape, which
// keeps the audio of its last call.
struct FixedScoresModel {
    // Shared with the model's callback, which writes through its own copy of the pointer, so a
    // test can read the audio after the call even from a const FixedScoresModel.
    std::shared_ptr<std::vector<float>> audio = std::make_shared<std::vector<float>>();
    std::optional<ml::MLModel> model;

    FixedScoresModel(std::vector<std::int64_t> shape, std::vector<float> scores,
                     std::string outputName = "segments") {
        auto seen = audio;
        auto implementation = std::make_shared<ScriptedTorchModel>(
            [seen, shape, scores, outputName](const ml::TensorViewMap& inputs) {
                const ml::TensorView& view = inputs.at("audio");
                const auto* values = static_cast<const float*>(view.data);
                // Copies the last dimension as contiguous floats without consulting the strides; a
                // later call replaces what an earlier one stored.
                seen->assign(values, values + view.shape[2]);
                ml::TensorBufferMap outputs;
                outputs.emplace(outputName, buffer<float>(shape, scores));
                return outputs;
            });
        ml::MLModelDescription description;
        description.inputs.push_back(
            feature("audio", ml::MLMultiArrayDataType::float32, {1, 1, 160000}));
        // The declared output follows outputName, so a test can build a model that has no segments
        // output at all.
        description.outputs.push_back(
            feature(outputName, ml::MLMultiArrayDataType::float32, shape));
        model.emplace(scriptedModel("segmentation", std::move(description), implementation));
    }
};

// One frame per row, seven scores each.
std::vector<float> flatten(const std::vector<std::vector<float>>& rows) {
    std::vector<float> values;
    for (const auto& row : rows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

TEST(SegmentationProcessorTests, ZeroPadsAShortChunkToTheWindow) {
    const FixedScoresModel fixed({1, 1, 7}, {1, 0, 0, 0, 0, 0, 0});
    const std::vector<float> chunk(100000, 0.5f);
    SegmentationProcessor().getSegments(chunk, *fixed.model, 160000);
    ASSERT_EQ(fixed.audio->size(), 160000u);
    // Indexes 99999 and 100000 are the last real sample and the first of 60000 padding zeros,
    // which pins the border exactly.
    EXPECT_EQ((*fixed.audio)[99999], 0.5f);
    EXPECT_EQ((*fixed.audio)[100000], 0.0f);
    EXPECT_EQ((*fixed.audio)[159999], 0.0f);
}

TEST(SegmentationProcessorTests, EachFrameTakesTheSpeakersOfItsBestClass) {
    const std::vector<std::vector<float>> rows{
        {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, // class 0: nobody
        {0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, // class 1: speaker 0
        {0, 0, 0, 0.8f, 0, 0, 0},                   // class 3: speaker 2
        {0, 0, 0, 0, 0, 0.8f, 0},                   // class 5: speakers 0 and 2
        {0, 0, 0, 0, 0, 0, 0.7f},                   // class 6: speakers 1 and 2
        {0, 0, 0.5f, 0, 0.5f, 0, 0},                // a tie of 2 and 4: class 2
        {nan, 0.1f, 0.2f, 0, 0, 0, 0},              // NaN never wins: class 2
        {nan, nan, nan, nan, nan, nan, nan},        // nothing to pick: class 0
        {-3, -2, -1, -4, 0.5f, -5, -6},             // class 4: speakers 0 and 1
    };
    // The frame count comes from the rows, so a row added above needs a matching entry in the
    // expected list below.
    const FixedScoresModel fixed({1, std::int64_t(rows.size()), 7}, flatten(rows));
    const SegmentationProcessor::Result result =
        SegmentationProcessor().getSegments(std::vector<float>(10, 0.1f), *fixed.model, 160000);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_THAT(result.segments[0],
                ElementsAre(ElementsAre(0, 0, 0), ElementsAre(1, 0, 0), ElementsAre(0, 0, 1),
                            ElementsAre(1, 0, 1), ElementsAre(0, 1, 1), ElementsAre(0, 1, 0),
                            ElementsAre(0, 1, 0), ElementsAre(0, 0, 0), ElementsAre(1, 1, 0)));
    EXPECT_TRUE(result.featureProvider.featureValue("segments").has_value());
}

TEST(SegmentationProcessorTests, ReadsOnlyTheFirstBatch) {
    std::vector<float> scores = flatten({{0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}});
    const std::vector<float> second = flatten({{1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}});
    scores.insert(scores.end(), second.begin(), second.end());
    // The shape is batch, frame, class: the first 14 scores belong to batch 0 and the next 14 to
    // batch 1. Batch 1 is silent in both frames, so reading it by mistake would show up as zero
    // flags or an extra batch.
    const FixedScoresModel fixed({2, 2, 7}, scores);
    const SegmentationProcessor::Result result =
        SegmentationProcessor().getSegments({}, *fixed.model, 160000);
    EXPECT_THAT(result.segments,
                ElementsAre(ElementsAre(ElementsAre(1, 0, 0), ElementsAre(0, 1, 1))));
}

TEST(SegmentationProcessorTests, FewerClassesReadOnlyThoseThatExist) {
    // With three classes only silence, speaker 0 and speaker 1 can win: class 2 gives {0, 1, 0}
    // and class 1 gives {1, 0, 0}. The result still has three flags per frame.
    const FixedScoresModel fixed({1, 2, 3}, {0, 0, 1, 0, 1, 0});
    const SegmentationProcessor::Result result =
        SegmentationProcessor().getSegments({}, *fixed.model, 160000);
    EXPECT_THAT(result.segments[0], ElementsAre(ElementsAre(0, 1, 0), ElementsAre(1, 0, 0)));
}

struct BadOutput {
    const char* name;
    std::vector<std::int64_t> shape;
    std::string outputName;
    const char* message;
};

class SegmentationProcessorOutputTests : public testing::TestWithParam<BadOutput> {};

TEST_P(SegmentationProcessorOutputTests, RefusesOutputsItCannotRead) {
    const BadOutput& bad = GetParam();
    // An extent of 0 makes the product 0, so {0, 2, 7} gets an empty score list that still fits
    // its shape, while {1, 2, 8} gets 16 scores.
    std::int64_t count = 1;
    for (const std::int64_t extent : bad.shape) {
        count *= extent;
    }
    const FixedScoresModel fixed(bad.shape, std::vector<float>(std::size_t(count), 0.5f),
                                 bad.outputName);
    try {
        SegmentationProcessor().getSegments({}, *fixed.model, 160000);
        // FAIL records the failure and returns from the test body, so a call that wrongly succeeds
        // cannot slip past the checks in the handler.
        FAIL() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
        EXPECT_EQ(error.message(), bad.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SegmentationProcessorOutputTests,
    testing::Values(
        BadOutput{
            "Missing", {1, 2, 7}, "scores", "Missing segments output from segmentation model"},
        BadOutput{"NoBatch", {0, 2, 7}, "segments", "Segments output has no batch or no frames"},
        BadOutput{"NoFrames", {1, 0, 7}, "segments", "Segments output has no batch or no frames"},
        BadOutput{"EightClasses",
                  {1, 2, 8},
                  "segments",
                  "Segments output has 8 classes; the powerset has 7"},
        BadOutput{"TwoDimensions",
                  {2, 7},
                  "segments",
                  "Segments output must have three dimensions, not 2"}),
    [](const testing::TestParamInfo<BadOutput>& info) { return info.param.name; });

TEST(PowersetConversionTests, TheFallbackGivesTheSameAnswer) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 3);
    PowersetConversion::Scores scores(2);
    for (auto& batch : scores) {
        for (int frame = 0; frame < 300; ++frame) {
            std::vector<float>& row = batch.emplace_back();
            for (int c = 0; c < 7; ++c) {
                // Few levels, so ties are common; now and then a NaN.
                const int value = level(random);
                // Level 3 turns into NaN in classes 0, 3 and 6 and stays 3.0 elsewhere, so a NaN
                // can stand at the first, the middle and the last position of a row.
                row.push_back(value == 3 && c % 3 == 0 ? nan : float(value));
            }
        }
    }
    const ml::ANEMemoryOptimizer optimizer;
    const PowersetConversion::Scores optimized =
        PowersetConversion::powersetConversionOptimized(scores, optimizer);
    EXPECT_EQ(optimized, PowersetConversion::powersetConversionFallback(scores));
    ASSERT_EQ(optimized.size(), 2u);
    EXPECT_EQ(optimized[1].size(), 300u);
}

TEST(PowersetConversionTests, AFrameWithoutScoresIsSilent) {
    // An empty row has no class to choose and falls back to silence; the row {0, 1} picks class 1,
    // speaker 0, though it has only two classes.
    const PowersetConversion::Scores scores{{{}, {0, 1}}};
    EXPECT_EQ(PowersetConversion::powersetConversionFallback(scores),
              (PowersetConversion::Scores{{{0, 0, 0}, {1, 0, 0}}}));
}

} // namespace segmentationProcessorTests
} // namespace
} // namespace kestrune::test
