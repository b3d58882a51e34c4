/*
 * Checks vector normalisation and the logarithm of a sum of exponentials at ordinary values and
 * where naive formulas break: zero, tiny, huge and empty input.
 */
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

TEST(VDSPOperationsTests, NormalisesToUnitLength) {
    // The length is sqrt(9 + 16) = 5, which gives 3/5 and 4/5.
    const std::vector<float> normalized = VDSPOperations::l2Normalize(std::vector<float>{3, 4});
    ASSERT_EQ(normalized.size(), 2u);
    EXPECT_FLOAT_EQ(normalized[0], 0.6f);
    EXPECT_FLOAT_EQ(normalized[1], 0.8f);
    // A zero vector has no direction and must come back as zeros, not as NaN from 0/0.
    EXPECT_EQ(VDSPOperations::l2Normalize(std::vector<float>{0, 0}), (std::vector<float>{0, 0}));
    EXPECT_TRUE(VDSPOperations::l2Normalize(std::vector<float>{}).empty());
}

TEST(VDSPOperationsTests, TinyNormsAreFlooredAtTheFloatNearestToATrillionth) {
    // A norm below the floor is divided by the floor, not by itself.
    const std::vector<float> tiny{1e-20f, 0};
    const std::vector<float> scaled = VDSPOperations::l2Normalize(tiny);
    // The result is about 1e-8, far from unit length.
    EXPECT_FLOAT_EQ(scaled[0], 1e-20f * (1.0f / 1e-12f));
    EXPECT_EQ(scaled[1], 0.0f);
}

TEST(VDSPOperationsTests, LogSumExpStaysFiniteForLargeValues) {
    EXPECT_EQ(VDSPOperations::logSumExp(std::vector<float>{}),
              -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{0, 0}), std::log(2.0f));
    // exp(1000) overflows a float. Taking out the maximum first leaves 1000 + log(1 + 1), about
    // 1000.693.
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{1000, 1000}),
                    1000 + std::log(2.0f));
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{-1000, 1, -1000}), 1.0f);
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{1, 2, 3}),
                    static_cast<float>(std::log(std::exp(1.0) + std::exp(2.0) + std::exp(3.0))));
}

} // namespace
} // namespace kestrune
