/*
 * Fixes which texts count as a signed 64-bit decimal: at most one sign, then digits and nothing
 * else.
 */
#include "Kestrune/Shared/Text/IntegerText.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

TEST(IntegerTextTests, ReadsSignedDecimals) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // The smallest value has no positive twin in 64 bits, so its digits cannot be read as a
    // positive number and then negated.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"7", 7},
        {"+7", 7},
        {"+12", 12},
        {"-3", -3},
        {"07", 7},
        {"-0", 0},
        {"9223372036854775807", largest},
        {"-9223372036854775808", smallest},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(IntegerText::signedDecimal(text), value) << text;
    }
}

TEST(IntegerTextTests, RefusesEverythingElse) {
    // The last three numbers overflow and are refused rather than clamped or wrapped.
    for (const char* text :
         {"", "+", "-", "7a", "a7", " 7", "7 ", "+-3", "-+3", "++3", "1.0", "1e3", "speaker",
          "9223372036854775808", "-9223372036854775809", "12345678901234567890"}) {
        EXPECT_FALSE(IntegerText::signedDecimal(text)) << text;
    }
}

} // namespace
} // namespace kestrune
