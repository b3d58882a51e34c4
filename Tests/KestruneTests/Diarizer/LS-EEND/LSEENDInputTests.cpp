/*
 * Checks the buffers that pass between the model and its caller: the recurrent state and the input
 * that wraps it. The state's arrays serve both as model inputs and as backing memory for the
 * outputs, so a prediction can advance them in place. For that reason the tests compare data
 * addresses as well as values. They share a small configuration with 105 frames of 23 bands and a
 * mask of 10 steps.
 */
#include "Kestrune/Diarizer/LS-EEND/LSEENDError.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDInput.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDState.h"
#include "LSEENDTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

class LSEENDInputTests : public testing::Test {
protected:
    LSEENDMetadata metadata_ = test::lseendTestMetadata();
};

TEST_F(LSEENDInputTests, StateHasTheConfiguredShapesAndCopiesDeeply) {
    LSEENDState state(metadata_);
    EXPECT_EQ(state.encRetKv.shape(), (std::vector<std::int64_t>{1, 1, 2, 4, 4}));
    EXPECT_EQ(state.encRetScale.shape(), (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(state.encConvCache.shape(), (std::vector<std::int64_t>{1, 1, 3, 8}));
    EXPECT_EQ(state.cnnWindow.shape(), (std::vector<std::int64_t>{1, 8, 6}));
    EXPECT_EQ(state.decRetKv.shape(), (std::vector<std::int64_t>{1, 4, 2, 4, 4}));
    EXPECT_EQ(state.decRetScale.shape(), (std::vector<std::int64_t>{1, 1}));

    state.cnnWindow.setValue(5, 2.5);
    LSEENDState copy = state.copy();
    EXPECT_NE(copy.cnnWindow.dataPointer(), state.cnnWindow.dataPointer());
    EXPECT_EQ(copy.cnnWindow.value(5), 2.5);
    // Writing to the original after the copy shows that the two share no memory: the copy keeps
    // its 2.5.
    state.cnnWindow.setValue(5, 7.0);
    EXPECT_EQ(copy.cnnWindow.value(5), 2.5);
    // The overload with an argument writes into that argument, so `copy` is the target here and
    // takes the 7.0 from `state`.
    state.copy(copy);
    EXPECT_EQ(copy.cnnWindow.value(5), 7.0);
    copy.reset();
    EXPECT_EQ(copy.cnnWindow.value(5), 0.0);
}

TEST_F(LSEENDInputTests, ServesEightFeaturesAndBacksOutputsWithTheStateItself) {
    LSEENDInput input(metadata_, std::nullopt);
    EXPECT_EQ(input.featureNames().size(), 8u);
    // `probs` is an output, so it is not served as an input feature; it is found among the seven
    // backings, beside the state arrays.
    EXPECT_FALSE(input.featureValue("probs"));
    EXPECT_EQ(input.featureValue("features")->multiArrayValue()->shape(),
              (std::vector<std::int64_t>{1, 105, 23}));
    const auto& backings = input.predictionOptions().outputBackings;
    EXPECT_EQ(backings.size(), 7u);
    EXPECT_EQ(backings.at("probs").dataPointer(), input.outputProbs().dataPointer());
    for (std::size_t i = 0; i < LSEENDState::tensors.size(); ++i) {
        const auto value = input.featureValue(LSEENDState::tensors[i].input);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->multiArrayValue()->dataPointer(), input.state().array(i).dataPointer());
        EXPECT_EQ(backings.at(std::string(LSEENDState::tensors[i].output)).dataPointer(),
                  input.state().array(i).dataPointer());
    }

    // A replaced state takes the backings with it.
    LSEENDState replacement(metadata_);
    // Read before the move, since `replacement` cannot be relied on for its arrays afterwards.
    // Finding the same address later shows that setState takes over the memory and does not copy
    // values into the old arrays.
    const std::byte* replacementMemory = replacement.encRetScale.dataPointer();
    input.setState(std::move(replacement));
    EXPECT_EQ(input.predictionOptions().outputBackings.at("enc_scale_new").dataPointer(),
              replacementMemory);
    EXPECT_EQ(input.featureValue("enc_scale")->multiArrayValue()->dataPointer(), replacementMemory);
}

TEST_F(LSEENDInputTests, LoadInputsChecksSizesAndCountsWarmupZeros) {
    LSEENDInput input(metadata_, std::nullopt);
    const std::vector<float> features(105 * 23, 1.0f);
    // Without a given warm-up, zeros count wherever they stand in the mask, and -0.0f is a zero
    // too: the third mask has them at positions 1, 3 and 9, which makes 3. A given warm-up wins
    // over the count, as in the last case with 5 against 3 zeros.
    const struct {
        std::vector<float> mask;
        std::optional<std::int64_t> warmup;
        std::int64_t expected;
    } cases[] = {
        {std::vector<float>(10, 1.0f), std::nullopt, 0},
        {{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, std::nullopt, 3},
        {{1, -0.0f, 1, 0, 1, 1, 1, 1, 1, 0}, std::nullopt, 3},
        {{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, 5, 5},
    };
    for (const auto& c : cases) {
        input.loadInputs(features, c.mask, c.warmup);
        EXPECT_EQ(input.warmupFrames(), c.expected);
    }
    EXPECT_EQ(input.melFeatures().value(105 * 23 - 1), 1.0);

    // A wrong mask fails before anything is copied; a wrong feature buffer
    // after the mask.
    const std::vector<float> otherFeatures(105 * 23, 2.0f);
    try {
        input.loadInputs(otherFeatures, std::vector<float>(9, 0.0f), std::nullopt);
        ADD_FAILURE();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::Case::invalidInputSize);
        EXPECT_STREQ(error.what(), "Input size mismatch: new=9 expected=10");
    }
    // Still 1.0 and not 2.0, so the mask size was checked before the features were copied.
    EXPECT_EQ(input.melFeatures().value(0), 1.0);
    EXPECT_EQ(input.decoderMask().value(0), 0.0);
    try {
        input.loadInputs(std::vector<float>(7, 0.0f), std::vector<float>(10, 1.0f), std::nullopt);
        ADD_FAILURE();
    } catch (const LSEENDError& error) {
        EXPECT_STREQ(error.what(), "Input size mismatch: new=7 expected=2415");
    }
    // The mask's first value went from 0 to 1 although the call threw, so an input whose load
    // failed on the feature size already holds the new mask.
    EXPECT_EQ(input.decoderMask().value(0), 1.0);
}

} // namespace
} // namespace kestrune
