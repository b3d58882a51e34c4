/*
 * Pins how floats turn into text: 3.9f gives the short "3.9" rather than its longer exact
 * expansion, and whole numbers keep a fraction.
 */
#include "Kestrune/Shared/Text/FloatText.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

TEST(FloatTextTests, ShortestWithFractionKeepsAPointOnWholeNumbers) {
    // Values written with an exponent, and infinity, get no ".0" added.
    const std::pair<float, const char*> cases[] = {
        {4.0f, "4.0"},    {-3.0f, "-3.0"},
        {0.0f, "0.0"},    {1.0f, "1.0"},
        {0.25f, "0.25"},  {3.9f, "3.9"},
        {2.5f, "2.5"},    {16777216.0f, "16777216.0"},
        {1e20f, "1e+20"}, {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatText::shortestWithFraction(value), text) << value;
    }
}

} // namespace
} // namespace kestrune
