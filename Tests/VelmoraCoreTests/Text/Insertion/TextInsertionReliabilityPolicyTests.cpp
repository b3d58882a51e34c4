/*
 * Feeds a table of stored paste delays to the policy. A missing or non-finite value gives 50 ms,
 * and a finite one is held between 0 and 1000, so 5000 becomes 1000 and -20 becomes 0.
 */
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace velmora {
namespace {

TEST(TextInsertionReliabilityPolicyTests, PasteDelayFallsBackOrIsClamped) {
    struct Case {
        std::optional<double> stored;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, 50},
        {std::numeric_limits<double>::quiet_NaN(), 50},
        {std::numeric_limits<double>::infinity(), 50},
        {-20, 0},
        {0, 0},
        {120.5, 120.5},
        {1000, 1000},
        {5000, 1000},
    };
    for (const Case& testCase : cases) {
        // The message prints the stored value on failure, with -1 for an absent one.
        EXPECT_EQ(TextInsertionReliabilityPolicy::normalizedPasteDelayMilliseconds(testCase.stored),
                  testCase.expected)
            << (testCase.stored ? *testCase.stored : -1.0);
    }
}

} // namespace
} // namespace velmora
