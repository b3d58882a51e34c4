/*
 * Checks linear resampling of weight rows, where index and weight tables are built once for a pair
 * of lengths and then applied to input rows. Output sample i sits at (i + 0.5) * input / output -
 * 0.5 in the input, held within its ends.
 */
#include "Kestrune/Diarizer/Offline/Extraction/WeightInterpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::FloatEq;
using WeightInterpolation::InterpolationCoefficients;

TEST(WeightInterpolationTests, EqualLengthsKeepTheInput) {
    const InterpolationCoefficients same(5, 5);
    EXPECT_THAT(same.interpolate(std::vector<float>{1, -2, 3.5f, 0, 7}),
                ElementsAre(1, -2, 3.5f, 0, 7));
    EXPECT_THAT(same.rightWeights, ElementsAre(0, 0, 0, 0, 0));
    EXPECT_EQ(same.maxSourceIndex, 4);
}

TEST(WeightInterpolationTests, UpsamplesAndDownsamplesAroundSampleCentres) {
    // From 2 to 4 samples the positions are -0.25, 0.25, 0.75 and 1.25. The outer two are held at
    // 0 and 1, which gives 4 and 8; the inner two give 4 + 0.25 * 4 = 5 and 4 + 0.75 * 4 = 7.
    const InterpolationCoefficients up(2, 4);
    EXPECT_THAT(up.interpolate(std::vector<float>{4, 8}),
                ElementsAre(FloatEq(4), FloatEq(5), FloatEq(7), FloatEq(8)));
    EXPECT_THAT(up.leftIndices, ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(up.rightIndices, ElementsAre(1, 1, 1, 1));

    // From 4 to 2 the positions are 0.5 and 2.5, the midpoints of (1, 3) and (10, 20).
    const InterpolationCoefficients down(4, 2);
    EXPECT_THAT(down.interpolate(std::vector<float>{1, 3, 10, 20}),
                ElementsAre(FloatEq(2), FloatEq(15)));
    EXPECT_EQ(down.outputLength, 2);
}

TEST(WeightInterpolationTests, OneOutputSampleSitsInTheMiddle) {
    // Three inputs put the centre on index 1. Four put it at 1.5, halfway between 2 and 4.
    EXPECT_THAT(InterpolationCoefficients(3, 1).interpolate(std::vector<float>{1, 2, 3}),
                ElementsAre(2.0f));
    EXPECT_THAT(InterpolationCoefficients(4, 1).interpolate(std::vector<float>{1, 2, 4, 8}),
                ElementsAre(3.0f));
    // 1 / 7 rounded to 32 bits puts the centre a hair past x[2].
    const InterpolationCoefficients seven(7, 1);
    EXPECT_THAT(seven.leftIndices, ElementsAre(2));
    EXPECT_THAT(seven.rightIndices, ElementsAre(3));
    EXPECT_NEAR(seven.rightWeights[0], 0.9999998f, 1e-6f);
    EXPECT_NEAR(seven.leftWeights[0], 0.0000002f, 1e-6f);
    EXPECT_FLOAT_EQ(seven.leftWeights[0] + seven.rightWeights[0], 1.0f);
}

TEST(WeightInterpolationTests, OneInputSampleFillsEveryOutput) {
    const InterpolationCoefficients single(1, 4);
    EXPECT_THAT(single.interpolate(std::vector<float>{2.5f}), ElementsAre(2.5f, 2.5f, 2.5f, 2.5f));
    EXPECT_EQ(single.maxSourceIndex, 0);
}

TEST(WeightInterpolationTests, EmptyInputGivesEmptyOutput) {
    // An empty input is answered before its length is compared with the expected 4, so it neither
    // throws nor yields 9 values.
    EXPECT_TRUE(InterpolationCoefficients(4, 9).interpolate({}).empty());
}

TEST(WeightInterpolationTests, RefusesWhatItCannotReadSafely) {
    EXPECT_THROW(InterpolationCoefficients(0, 4), std::invalid_argument);
    EXPECT_THROW(InterpolationCoefficients(4, 0), std::invalid_argument);
    EXPECT_THROW(InterpolationCoefficients(-3, 2), std::invalid_argument);
    const InterpolationCoefficients up(4, 8);
    // Three values are too few for tables built for four, so the call is refused. A longer input
    // is accepted, and the output length still follows the tables.
    EXPECT_THROW(up.interpolate(std::vector<float>{1, 2, 3}), std::invalid_argument);
    EXPECT_EQ(up.interpolate(std::vector<float>{1, 2, 3, 4, 5}).size(), 8u);
}

} // namespace
} // namespace kestrune
