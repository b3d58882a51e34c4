/*
 * Checks that timestamps are written in UTC with nine fraction digits and read back to the same
 * instant. The reader is more lenient than the writer about the fraction, which may be shorter or
 * absent, but it demands the T, the closing Z and a real calendar time.
 */
#include "Kestrune/Shared/Time/Iso8601Timestamp.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrune {
namespace {

using namespace std::chrono;
using TimePoint = Iso8601Timestamp::TimePoint;

TEST(Iso8601TimestampTests, WritesUtcWithNineFractionDigits) {
    EXPECT_EQ(Iso8601Timestamp::format(TimePoint()), "1970-01-01T00:00:00.000000000Z");
    const TimePoint time = sys_days(2026y / December / 17) + 5h + 26min + 22s + 123456789ns;
    EXPECT_EQ(Iso8601Timestamp::format(time), "2026-12-17T05:26:22.123456789Z");
    // Before the epoch the fraction still counts forward within its second.
    EXPECT_EQ(Iso8601Timestamp::format(TimePoint() - 1ns), "1969-12-31T23:59:59.999999999Z");
}

TEST(Iso8601TimestampTests, EveryWrittenTimeReadsBackExactly) {
    // The fixed seed repeats the same times on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937_64 generator(7);
    // Taken as nanoseconds, these ticks run from about 1843 to 2191, so times on both sides of the
    // epoch are covered.
    std::uniform_int_distribution<std::int64_t> ticks(-4'000'000'000'000'000'000,
                                                      7'000'000'000'000'000'000);
    for (int index = 0; index < 500; ++index) {
        const TimePoint time{TimePoint::duration(ticks(generator))};
        EXPECT_EQ(Iso8601Timestamp::parse(Iso8601Timestamp::format(time)), time)
            << Iso8601Timestamp::format(time);
    }
}

TEST(Iso8601TimestampTests, ReadsShorterFractionsAndNone) {
    const TimePoint second = sys_days(2024y / February / 29) + 23h + 59min + 59s;
    EXPECT_EQ(Iso8601Timestamp::parse("2024-02-29T23:59:59Z"), second);
    // Fraction digits count by position: ".5" is 500 ms, not 5 ns, and ".000001" is 1 us.
    EXPECT_EQ(Iso8601Timestamp::parse("2024-02-29T23:59:59.5Z"), second + 500ms);
    EXPECT_EQ(Iso8601Timestamp::parse("2024-02-29T23:59:59.000001Z"), second + 1us);
}

TEST(Iso8601TimestampTests, RefusesMalformedAndImpossibleTimes) {
    // A dot needs one to nine digits after it. 2023 has no February 29, and second 60 is refused
    // even though leap seconds exist. The years 9999 and 1000 are well formed but fall outside a
    // 64-bit count of nanoseconds, which spans about 1677 to 2262.
    for (const char* text : {
             "",
             "2026-12-17",
             "2026-12-17T05:26:22",
             "2026-12-17T05:26:22.Z",
             "2026-12-17T05:26:22.1234567890Z",
             "2026-12-17 05:26:22Z",
             "2026-12-17T05:26:22+01:00",
             "2026-12-17T05:26:22Zx",
             "2023-02-29T00:00:00Z",
             "2026-13-01T00:00:00Z",
             "2026-12-17T24:00:00Z",
             "2026-12-17T05:60:00Z",
             "2026-12-17T05:26:60Z",
             "9999-12-31T23:59:59Z",
             "1000-01-01T00:00:00Z",
             "2O26-12-17T05:26:22Z",
         }) {
        EXPECT_FALSE(Iso8601Timestamp::parse(text)) << text;
    }
}

} // namespace
} // namespace kestrune
