/*
 * Pins RecordingDurationFormatter::format, which writes seconds as minutes:seconds, for ordinary
 * durations, negative and NaN input, and values at or past the qint64 limit.
 */
#include "VelmoraCore/Support/RecordingDurationFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

TEST(RecordingDurationFormatterTests, FormatsMinutesAndTwoDigitSeconds) {
    // Fractions are cut off, not rounded, so 3599.99 stays 59:59. Minutes never roll over into
    // hours: 3725 is 62 * 60 + 5, hence 62:05.
    const std::pair<double, QString> cases[] = {
        {0, "0:00"},     {0.999, "0:00"},        {1, "0:01"},
        {59.9, "0:59"},  {60, "1:00"},           {61.5, "1:01"},
        {600, "10:00"},  {3599.99, "59:59"},     {3600, "60:00"},
        {3725, "62:05"}, {86400, "1440:00"},     {-0.5, "0:00"},
        {-5, "0:00"},    {std::nan(""), "0:00"}, {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(RecordingDurationFormatter::format(seconds), expected) << seconds;
    }
}

TEST(RecordingDurationFormatterTests, DurationsBeyondWholeSecondsStayWellFormed) {
    // Not a duration any caller passes; the text must still be minutes:seconds.
    const QString largest = "153722867280912930:07";
    // Larger values are capped at the qint64 maximum, 9223372036854775807, which is
    // 153722867280912930 * 60 + 7.
    EXPECT_EQ(RecordingDurationFormatter::format(std::numeric_limits<double>::infinity()), largest);
    EXPECT_EQ(RecordingDurationFormatter::format(1e300), largest);
    // This is the largest double below 2^63, so it still converts exactly and is not capped.
    EXPECT_EQ(RecordingDurationFormatter::format(9223372036854774784.0), "153722867280912913:04");
}

} // namespace
} // namespace velmora
