/*
 * Tests the array arithmetic that joins the model stages, on inputs small enough to check by hand.
 * Durations come from logits, buildAlignmentMatrix turns them into a token-by-frame matrix, and
 * matmulAligned uses that matrix to stretch per-token features over frames; transposing, shifting,
 * style blending and array conversion are tested by themselves. Matrices are flat vectors in row
 * order, so their sizes have to match the dimensions passed with them. Bad sizes go through
 * invalidShapeMessage, which demands an invalidTensorShape error.
 */
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2MultiArray.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace kestrune::styleTTS2GlueOpsTests {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FloatEq;

// The logit whose sigmoid is `p`.
float logit(float p) {
    return std::log(p / (1.0F - p));
}

// Runs `operation` and returns the message of the invalidTensorShape it
// must throw.
std::string invalidShapeMessage(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const StyleTTS2Error& error) {
        // A different error case is recorded as a failure but the message is still returned, so
        // the caller goes on. Exceptions of another type pass through and end the test.
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::invalidTensorShape) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "no invalidTensorShape was thrown";
    return "";
}

TEST(StyleTTS2GlueOpsTests, DurationsRoundTheSigmoidSumsHalfAwayFromZeroToAtLeastOne) {
    struct Case {
        std::vector<float> probabilities;
        std::int64_t frames;
    };
    // 0.5 has logit 0 and sigmoid 0.5, so the first row sums to exactly 2.5; rounding half to even
    // would give 2 there instead of 3.
    const std::vector<Case> cases{
        {{0.5F, 0.5F, 0.5F, 0.5F, 0.5F}, 3}, // 2.5 → 3
        {{0.1F, 0.1F, 0.1F, 0.0F, 0.0F}, 1}, // 0.3 → 1, never 0
        {{0.9F, 0.9F, 0.9F, 0.9F, 0.9F}, 5}, // 4.5 → 5
        {{0.7F, 0.7F, 0.0F, 0.0F, 0.0F}, 1}, // 1.4 → 1
        {{1.0F, 1.0F, 1.0F, 1.0F, 0.0F}, 4},
    };
    std::vector<float> values;
    for (const Case& token : cases) {
        for (const float p : token.probabilities) {
            // The sigmoid of minus or plus infinity is exactly 0 or 1, which no finite logit gives
            // mathematically.
            values.push_back(p == 0.0F   ? -std::numeric_limits<float>::infinity()
                             : p == 1.0F ? std::numeric_limits<float>::infinity()
                                         : logit(p));
        }
    }
    const auto tokens = static_cast<std::int64_t>(cases.size());
    const MLMultiArray logits = StyleTTS2MultiArray::makeFloat32(values, {1, tokens, 5});
    const std::vector<std::int64_t> durations = StyleTTS2GlueOps::roundDurations(logits);
    ASSERT_EQ(durations.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(durations[index], cases[index].frames) << index;
    }
}

TEST(StyleTTS2GlueOpsTests, DurationsHonourStridesAndSurviveOddInput) {
    // [1, 2, 2] stored with a padded token row: the padding must not count.
    auto memory = std::shared_ptr<std::byte>(new std::byte[6 * sizeof(float)],
                                             std::default_delete<std::byte[]>());
    // The strides {6, 3, 1} put element [0, t, c] at 3t + c: token 0 has indices 0 and 1, token 1
    // has 3 and 4, and the -99 at 2 and 5 belongs to neither. The sigmoid sums are about 2 and 0,
    // and the 0 is raised to 1 frame.
    const std::vector<float> storage{20.0F, 20.0F, -99.0F, -20.0F, -20.0F, -99.0F};
    std::memcpy(memory.get(), storage.data(), storage.size() * sizeof(float));
    const MLMultiArray strided(memory, 6 * sizeof(float), {1, 2, 2}, MLMultiArrayDataType::float32,
                               {6, 3, 1});
    EXPECT_THAT(StyleTTS2GlueOps::roundDurations(strided), ElementsAre(2, 1));

    // A NaN makes the whole sum NaN, and converting that to an integer is undefined in C++; such a
    // token must come out with the minimum of one frame.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THAT(StyleTTS2GlueOps::roundDurations(
                    StyleTTS2MultiArray::makeFloat32(std::vector<float>{nan, 5.0F}, {1, 1, 2})),
                ElementsAre(1));
    EXPECT_TRUE(
        StyleTTS2GlueOps::roundDurations(MLMultiArray({1, 0, 50}, MLMultiArrayDataType::float32))
            .empty());
    EXPECT_EQ(
        invalidShapeMessage([] {
            StyleTTS2GlueOps::roundDurations(MLMultiArray({1, 3}, MLMultiArrayDataType::float32));
        }),
        "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 3]");
}

TEST(StyleTTS2GlueOpsTests, AlignmentGivesEachTokenItsRunOfFrames) {
    const std::vector<std::int64_t> durations{2, 1, 3};
    const StyleTTS2GlueOps::Alignment alignment = StyleTTS2GlueOps::buildAlignmentMatrix(durations);
    EXPECT_EQ(alignment.totalFrames, 6);
    EXPECT_THAT(alignment.matrix, ElementsAreArray<float>({1, 1, 0, 0, 0, 0, //
                                                           0, 0, 1, 0, 0, 0, //
                                                           0, 0, 0, 1, 1, 1}));

    const StyleTTS2GlueOps::Alignment none = StyleTTS2GlueOps::buildAlignmentMatrix({});
    EXPECT_TRUE(none.matrix.empty());
    EXPECT_EQ(none.totalFrames, 0);
    // A zero duration leaves its row empty and takes no frame, giving three rows of two frames: 1
    // 0, 0 0, 0 1.
    const std::vector<std::int64_t> withZero{1, 0, 1};
    EXPECT_THAT(StyleTTS2GlueOps::buildAlignmentMatrix(withZero).matrix,
                ElementsAreArray<float>({1, 0, 0, 0, 0, 1}));

    // A negative duration; a sum of 2^63 + 1, which overflows 64 bits; and a sum of 2^41, which
    // fits but over two tokens would need 2^42 floats, or 16 TiB. The last has to be refused as a
    // shape error too, since a failed allocation would throw another type.
    for (const std::vector<std::int64_t>& bad :
         {std::vector<std::int64_t>{2, -1}, std::vector<std::int64_t>{1, 1LL << 62, 1LL << 62},
          std::vector<std::int64_t>{1LL << 40, 1LL << 40}}) {
        invalidShapeMessage([&] { StyleTTS2GlueOps::buildAlignmentMatrix(bad); });
    }
}

TEST(StyleTTS2GlueOpsTests, AlignedProductMatchesADirectSum) {
    const std::int64_t channels = 3;
    const std::vector<std::int64_t> durations{2, 1, 3, 1};
    const auto tokens = static_cast<std::int64_t>(durations.size());
    std::vector<float> features(static_cast<std::size_t>(channels * tokens));
    std::iota(features.begin(), features.end(), 1.0F);
    const StyleTTS2GlueOps::Alignment alignment = StyleTTS2GlueOps::buildAlignmentMatrix(durations);
    const std::vector<float> product = StyleTTS2GlueOps::matmulAligned(
        features, channels, tokens, alignment.matrix, alignment.totalFrames);
    ASSERT_EQ(product.size(), static_cast<std::size_t>(channels * alignment.totalFrames));
    for (std::int64_t c = 0; c < channels; ++c) {
        for (std::int64_t f = 0; f < alignment.totalFrames; ++f) {
            float expected = 0.0F;
            for (std::int64_t n = 0; n < tokens; ++n) {
                expected +=
                    features[static_cast<std::size_t>(c * tokens + n)] *
                    alignment.matrix[static_cast<std::size_t>(n * alignment.totalFrames + f)];
            }
            EXPECT_EQ(product[static_cast<std::size_t>(c * alignment.totalFrames + f)], expected);
        }
    }
    // Every frame repeats its token's column.
    EXPECT_THAT(std::vector<float>(product.begin(), product.begin() + 7),
                ElementsAre(1, 1, 2, 3, 3, 3, 4));

    EXPECT_TRUE(StyleTTS2GlueOps::matmulAligned({}, 0, 0, {}, 0).empty());
    EXPECT_THAT(StyleTTS2GlueOps::matmulAligned({}, 2, 0, {}, 3), ElementsAre(0, 0, 0, 0, 0, 0));
    const std::vector<float> six(6, 1.0F);
    // In turn: 2 * 2 is not 6 features; 3 * 3 is not 6 matrix cells; a channel count of 2^31 is
    // refused although the products with it are 0; and -2 * -3 equals 6, so comparing the feature
    // count alone would let negative dimensions through.
    invalidShapeMessage([&] { StyleTTS2GlueOps::matmulAligned(six, 2, 2, six, 3); });
    invalidShapeMessage([&] { StyleTTS2GlueOps::matmulAligned(six, 2, 3, six, 3); });
    invalidShapeMessage([&] { StyleTTS2GlueOps::matmulAligned({}, 1LL << 31, 0, {}, 0); });
    invalidShapeMessage([&] { StyleTTS2GlueOps::matmulAligned(six, -2, -3, six, 1); });
}

TEST(StyleTTS2GlueOpsTests, TransposeAndShift) {
    const std::vector<float> x{1, 2, 3, 4, 5, 6};
    EXPECT_THAT(StyleTTS2GlueOps::transposeLast2D(x, 2, 3), ElementsAre(1, 4, 2, 5, 3, 6));
    EXPECT_THAT(StyleTTS2GlueOps::transposeLast2D(x, 1, 6), ElementsAreArray(x));
    invalidShapeMessage([&] { StyleTTS2GlueOps::transposeLast2D(x, 4, 2); });

    const std::vector<float> oneChannel{7, 8, 9};
    // Each row moves one frame to the right, repeating its first value and dropping its last. In
    // the two-row case below, the second row starts afresh with 4, so nothing crosses from one
    // channel to the next.
    EXPECT_THAT(StyleTTS2GlueOps::hifiganShift(oneChannel, 1, 3), ElementsAre(7, 7, 8));
    EXPECT_THAT(StyleTTS2GlueOps::hifiganShift(x, 2, 3), ElementsAre(1, 1, 2, 4, 4, 5));
    EXPECT_THAT(StyleTTS2GlueOps::hifiganShift(std::vector<float>{5}, 1, 1), ElementsAre(5));
    EXPECT_TRUE(StyleTTS2GlueOps::hifiganShift({}, 0, 0).empty());
    // Three channels without a frame have no first value to repeat, so this is an error, while
    // zero channels of zero frames pass.
    invalidShapeMessage([&] { StyleTTS2GlueOps::hifiganShift({}, 3, 0); });
    invalidShapeMessage([&] { StyleTTS2GlueOps::hifiganShift(x, 2, 2); });
}

TEST(StyleTTS2GlueOpsTests, StyleBlendWeighsEachHalf) {
    std::vector<float> predicted(256);
    std::vector<float> reference(256);
    for (std::size_t index = 0; index < 256; ++index) {
        predicted[index] = static_cast<float>(index) + 0.25F;
        reference[index] = -2.0F * static_cast<float>(index);
    }
    // The first weight applies to the first 128 values and the second to the rest: ref128[0] = 0.3
    // * 0.25 + 0.7 * 0 = 0.075 and s128[0] = 0.7 * 128.25 - 0.3 * 256 = 12.975.
    const StyleTTS2GlueOps::BlendedStyle blended =
        StyleTTS2GlueOps::blendStyle(predicted, reference, 0.3F, 0.7F);
    ASSERT_EQ(blended.ref128.size(), 128U);
    ASSERT_EQ(blended.s128.size(), 128U);
    EXPECT_THAT(blended.ref128[0], FloatEq(0.3F * predicted[0] + 0.7F * reference[0]));
    EXPECT_THAT(blended.s128[0], FloatEq(0.7F * predicted[128] + 0.3F * reference[128]));
    EXPECT_THAT(blended.s128[127], FloatEq(0.7F * predicted[255] + 0.3F * reference[255]));

    const StyleTTS2GlueOps::BlendedStyle whole =
        StyleTTS2GlueOps::blendStyle(predicted, reference, 1.0F, 1.0F);
    EXPECT_THAT(whole.ref128, ElementsAreArray(predicted.begin(), predicted.begin() + 128));
    EXPECT_THAT(whole.s128, ElementsAreArray(predicted.begin() + 128, predicted.end()));
    const StyleTTS2GlueOps::BlendedStyle kept =
        StyleTTS2GlueOps::blendStyle(predicted, reference, 0.0F, 0.0F);
    EXPECT_THAT(kept.ref128, ElementsAreArray(reference.begin(), reference.begin() + 128));

    const std::vector<float> short255(255);
    invalidShapeMessage([&] { StyleTTS2GlueOps::blendStyle(short255, reference, 0.3F, 0.7F); });
    invalidShapeMessage([&] { StyleTTS2GlueOps::blendStyle(predicted, short255, 0.3F, 0.7F); });
}

TEST(StyleTTS2MultiArrayTests, ArraysCarryTheirValuesAndShapes) {
    // With -0.0 and the subnormal 1e-40 in the list, the memcmp below notices a lost sign or a
    // flush to zero; == would miss the lost sign.
    const std::vector<float> floats{1.5F, -0.0F, 3.25F, 1e-40F, 7.0F, -8.0F};
    const MLMultiArray made = StyleTTS2MultiArray::makeFloat32(floats, {2, 3});
    EXPECT_EQ(made.dataType(), MLMultiArrayDataType::float32);
    EXPECT_THAT(StyleTTS2MultiArray::shape(made), ElementsAre(2, 3));
    const std::vector<float> back = StyleTTS2MultiArray::extractFloats(made);
    ASSERT_EQ(back.size(), floats.size());
    EXPECT_EQ(std::memcmp(back.data(), floats.data(), floats.size() * sizeof(float)), 0);

    const std::vector<std::int32_t> ids{0, 50, 51, -7};
    const MLMultiArray tokens = StyleTTS2MultiArray::makeInt32(ids, {1, 4});
    EXPECT_EQ(tokens.dataType(), MLMultiArrayDataType::int32);
    EXPECT_THAT(StyleTTS2MultiArray::extractFloats(tokens), ElementsAre(0, 50, 51, -7));
    // An empty shape is a scalar: the product over no dimensions is 1, so one value fits.
    EXPECT_THAT(StyleTTS2MultiArray::extractFloats(
                    StyleTTS2MultiArray::makeFloat32(std::vector<float>{4.5F}, {})),
                ElementsAre(4.5F));

    // The three values are exact in half precision: the one nearest 1/3, the lowest finite one and
    // the smallest subnormal, 2^-24.
    MLMultiArray halves({3}, MLMultiArrayDataType::float16);
    halves.setValue(0, 0.333251953125);
    halves.setValue(1, -65504.0);
    halves.setValue(2, 5.9604644775390625e-08);
    EXPECT_THAT(StyleTTS2MultiArray::extractFloats(halves),
                ElementsAre(0.333251953125F, -65504.0F, 5.9604644775390625e-08F));
    MLMultiArray doubles({2}, MLMultiArrayDataType::float64);
    doubles.setValue(0, 0.1);
    doubles.setValue(1, -2.0);
    EXPECT_THAT(StyleTTS2MultiArray::extractFloats(doubles), ElementsAre(0.1F, -2.0F));

    // In turn: 8 cells for 6 values; -1 * -4 = 4, which matches the count despite negative
    // dimensions; and 2^82 cells, which overflow 64 bits and would wrap to 0.
    invalidShapeMessage([&] { StyleTTS2MultiArray::makeFloat32(floats, {4, 2}); });
    invalidShapeMessage([&] { StyleTTS2MultiArray::makeInt32(ids, {-1, -4}); });
    invalidShapeMessage([&] { StyleTTS2MultiArray::makeInt32(ids, {1LL << 40, 1LL << 40, 4}); });
}

} // namespace kestrune::styleTTS2GlueOpsTests
