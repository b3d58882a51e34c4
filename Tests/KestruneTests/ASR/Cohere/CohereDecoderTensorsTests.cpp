/*
 * Checks the attention masks, the cache type and the buffer helpers of the decoder. An open mask
 * position holds 0 and a closed one -10000. The mask tests state where the closed part starts and
 * leave the comparison to expectMaskedFrom, which reads the array through values().
 */
#include "Kestrune/ASR/Cohere/CohereDecoderTensors.h"
#include "Kestrune/ML/Memory/Float16.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Reads in flat index order and as doubles, so one comparison serves the different element types.
std::vector<double> values(const MLMultiArray& array) {
    std::vector<double> result;
    for (std::int64_t index = 0; index < array.count(); ++index) {
        result.push_back(array.value(index));
    }
    return result;
}

// Positions at or after `from` hold −10000, those before it 0.
void expectMaskedFrom(const MLMultiArray& mask, std::int64_t from) {
    // A `from` equal to the length expects a fully open mask, and 0 a fully closed one.
    const std::vector<double> got = values(mask);
    for (std::size_t index = 0; index < got.size(); ++index) {
        EXPECT_EQ(got[index], std::int64_t(index) >= from ? -10000.0 : 0.0) << "position " << index;
    }
}

TEST(CohereDecoderTensorsTests, StaticSelfMaskOpensThePositionsUpToTheStep) {
    for (const MLMultiArrayDataType type :
         {MLMultiArrayDataType::float16, MLMultiArrayDataType::float32}) {
        // The static mask has 108 positions whatever the step. Step 0 opens position 0, step 50
        // opens 0 to 50 and step 107 opens the whole mask, so the closed part starts at step + 1.
        const MLMultiArray first = CohereDecoderTensors::buildSelfAttentionMask(0, true, type);
        EXPECT_EQ(first.shape(), (std::vector<std::int64_t>{1, 1, 1, 108}));
        EXPECT_EQ(first.dataType(), type);
        expectMaskedFrom(first, 1);
        expectMaskedFrom(CohereDecoderTensors::buildSelfAttentionMask(50, true, type), 51);
        expectMaskedFrom(CohereDecoderTensors::buildSelfAttentionMask(107, true, type), 108);
    }
}

TEST(CohereDecoderTensorsTests, GrowingSelfMaskIsOpenAndOneLongerEachStep) {
    // Without the static flag the mask has step + 1 positions, 5 for step 4, and none is closed.
    const MLMultiArray mask =
        CohereDecoderTensors::buildSelfAttentionMask(4, false, MLMultiArrayDataType::float16);
    EXPECT_EQ(mask.shape(), (std::vector<std::int64_t>{1, 1, 1, 5}));
    expectMaskedFrom(mask, 5);
}

TEST(CohereDecoderTensorsTests, CrossMaskClosesTheFramesWithoutAudio) {
    const auto cross = [](int valid) {
        return CohereDecoderTensors::buildCrossAttentionMask(10, valid,
                                                             MLMultiArrayDataType::float16);
    };
    expectMaskedFrom(cross(10), 10);
    // More valid frames than the 10 in the mask count as 10, and a negative number counts as 0.
    expectMaskedFrom(cross(12), 10);
    expectMaskedFrom(cross(1), 1);
    expectMaskedFrom(cross(-3), 0);
    // Half precision holds −10000 exactly.
    EXPECT_EQ(ml::float16Value(reinterpret_cast<const std::uint16_t*>(cross(1).dataPointer())[9]),
              -10000.0F);
}

TEST(CohereDecoderTensorsTests, CacheTypeFollowsTheFirstKeyCache) {
    ml::MLModelDescription description;
    // With no inputs described the type falls back to float16; the float32 input added next shows
    // that the description wins.
    EXPECT_EQ(CohereDecoderTensors::cacheDataType(description), MLMultiArrayDataType::float16);
    description.inputs.push_back({"k_cache_0", MLMultiArrayDataType::float32, {1}});
    EXPECT_EQ(CohereDecoderTensors::cacheDataType(description), MLMultiArrayDataType::float32);
}

TEST(CohereDecoderTensorsTests, ZeroFillClearsEveryTypeAndLogitsReadAsFloats) {
    for (const MLMultiArrayDataType type :
         {MLMultiArrayDataType::float16, MLMultiArrayDataType::float32, MLMultiArrayDataType::int32,
          MLMultiArrayDataType::float64}) {
        MLMultiArray array({2, 3}, type);
        for (std::int64_t index = 0; index < 6; ++index) {
            // Values 1 to 6 are distinct and not zero, so a wrong order or an uncleared element
            // shows up.
            array.setValue(index, double(index + 1));
        }
        std::vector<float> scores;
        CohereDecoderTensors::copyLogitsFloat32(array, scores);
        EXPECT_EQ(scores, (std::vector<float>{1, 2, 3, 4, 5, 6}));
        CohereDecoderTensors::zeroFill(array);
        EXPECT_EQ(values(array), std::vector<double>(6, 0.0));
    }
}

} // namespace
} // namespace kestrune
