/*
 * Pins how a duration in seconds is shortened to one unit, cutting off the remainder instead of
 * rounding.
 */
#include "VelmoraCore/Presentation/FormatDuration.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FormatDuration, TruncatesToSecondsMinutesOrTenthsOfHours) {
    // Hours keep one decimal: 5400 / 3600 gives 1.5h. Values just below a limit stay in the
    // smaller unit, so 3599.999 is 59m. Negative values stay in seconds: -75 gives -75s.
    const std::pair<double, const char*> cases[] = {
        {0, "0s"},      {59.9, "59s"},    {59.999, "59s"},   {60, "1m"},
        {119.9, "1m"},  {3599, "59m"},    {3599.999, "59m"}, {3600, "1.0h"},
        {5400, "1.5h"}, {90000, "25.0h"}, {-0.5, "0s"},      {-75, "-75s"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(expected)) << seconds;
    }
}

} // namespace
} // namespace velmora
