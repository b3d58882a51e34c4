/*
 * Checks the conversion of floating-point seconds to durations with one table: ordinary values
 * round to the nearest nanosecond, NaN becomes zero, and values out of range stop at the
 * duration's limits.
 */
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Duration = ContinuousClock::Duration;

TEST(ContinuousClockTest, SecondsBecomeTheNearestNanosecondWithinRange) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so the last rows
    // need an answer chosen before any cast.
    const struct {
        double seconds;
        Duration expected;
    } cases[] = {
        {0.09, 90ms},
        {2.01, 2010ms}, // 2.01 * 1e9 is a hair below 2'010'000'000 in binary
        {0.0157, 15700us},
        {2.5, 2500ms},
        {-0.3, -300ms},
        {0.0, 0ns},
        {std::numeric_limits<double>::quiet_NaN(), 0ns},
        {infinity, Duration::max()},
        {-infinity, Duration::min()},
        {1e30, Duration::max()},
        {-1e30, Duration::min()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.seconds);
        EXPECT_EQ(ContinuousClock::durationFromSeconds(testCase.seconds), testCase.expected);
    }
}

} // namespace
} // namespace velmora
