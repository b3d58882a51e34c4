#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDModel.h"
#include "LSEENDTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

class LSEENDModelTests : public testing::Test {
protected:
    std::shared_ptr<const LSEENDModel> model_ = test::loadLSEENDTestModel();
};

TEST_F(LSEENDModelTests, LoadsTheConfigurationFromTheCreatorMetadata) {
    EXPECT_EQ(model_->metadata(), test::lseendTestMetadata());
}

TEST_F(LSEENDModelTests, AModelWithoutConfigFailsToLoad) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kestrune-lseend-noconfig-" + std::to_string(::getpid())) / "m.mlmodelc";
    test::writeTorchTestModel(folder, test::LSEENDTestModels::model({{"author", "nobody"}}));
    try {
        LSEENDModel model(folder, ml::MLComputeUnits::cpuOnly);
        ADD_FAILURE();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::initializationFailed);
        EXPECT_STREQ(error.what(), "No `config` found in model metadata");
    }
    std::filesystem::remove_all(folder.parent_path());
}

// Rows left after the warm-up frames, and the state advanced by every step
// in place, whatever the warm-up.
TEST_F(LSEENDModelTests, PredictDropsWarmupRowsAndAdvancesTheStateInPlace) {
    LSEENDInput input(model_->metadata(), std::nullopt);
    const std::byte* scale = input.state().encRetScale.dataPointer();
    const std::vector<float> features(105 * 23, 0.0f);
    const std::vector<float> mask(10, 1.0f);
    const struct {
        std::int64_t warmup;
        std::size_t rows;
    } cases[] = {{3, 7}, {0, 10}, {2, 8}, {10, 0}, {12, 0}};
    int steps = 0;
    for (const auto& c : cases) {
        input.loadInputs(features, mask, c.warmup);
        EXPECT_EQ(model_->predict(input).size(), c.rows * 4) << c.warmup;
        ++steps;
        EXPECT_EQ(input.state().encRetScale.value(0), steps);
    }
    EXPECT_EQ(input.state().encRetScale.dataPointer(), scale);
    input.resetState();
    EXPECT_EQ(input.state().encRetScale.value(0), 0.0);
}

// The rows handed back are the output's rows from the warm-up on: with the
// delay, row r of a step is the previous step's frame r + 7 for r < 3.
TEST_F(LSEENDModelTests, PredictCopiesTheRowsFromTheWarmupOn) {
    LSEENDInput input(model_->metadata(), std::nullopt);
    const std::vector<float> mask(10, 1.0f);
    std::vector<float> features(105 * 23, -1.0f);
    // Frames of output 9 (positions 97 … 104) hear the low band loudly.
    for (int frame = 97; frame < 105; ++frame) {
        for (int band = 0; band < 5; ++band) {
            features[static_cast<std::size_t>(frame * 23 + band)] = 5.0f;
        }
    }
    input.loadInputs(features, mask, 0);
    (void)model_->predict(input);
    input.loadInputs(std::vector<float>(105 * 23, -1.0f), mask, 2);
    const std::vector<float> rows = model_->predict(input);
    ASSERT_EQ(rows.size(), 8u * 4u);
    // Row 2 of the output is the earlier step's output frame 9.
    EXPECT_GT(rows[0], 0.9f);
    EXPECT_LT(rows[1], 0.1f);
    EXPECT_LT(rows[4], 0.1f);
}

TEST_F(LSEENDModelTests, APaddedInnermostStrideIsRefused) {
    // [1, 10, 4] laid out speaker-major: the innermost stride is 10.
    const std::size_t bytes = 40 * sizeof(float);
    const std::shared_ptr<std::byte> memory(new std::byte[bytes],
                                            std::default_delete<std::byte[]>());
    const ml::MLMultiArray probs(memory, bytes, {1, 10, 4}, ml::MLMultiArrayDataType::float32,
                                 {40, 1, 10});
    LSEENDInput input(model_->metadata(), std::nullopt, probs);
    input.loadInputs(std::vector<float>(105 * 23, 0.0f), std::vector<float>(10, 1.0f), 0);
    try {
        (void)model_->predict(input);
        ADD_FAILURE();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::inferenceFailed);
        EXPECT_STREQ(error.what(), "Probs innermost stride must be 1. TorchScript model produced "
                                   "strides: [40, 1, 10].");
    }
    // The prediction itself ran and advanced the state.
    EXPECT_EQ(input.state().encRetScale.value(0), 1.0);
}

} // namespace
} // namespace kestrune
