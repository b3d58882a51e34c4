/*
 * Converts between system-clock time points and UTC texts with fixed-width fields. Formatting
 * splits a time into a calendar day and a time within that day, then prints both. Parsing goes the
 * other way in stages: digits and separators at fixed offsets, an optional fraction, the closing
 * "Z", calendar and clock ranges, and finally the 64-bit nanosecond range. A failure at any stage
 * gives an empty optional, and no state is kept between calls.
 */
#include "Iso8601Timestamp.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace kestrune::Iso8601Timestamp {

namespace {

using namespace std::chrono;

// Reads `count` ASCII digits at `position`; nothing when any is not a digit.
std::optional<int> digitsAt(std::string_view text, std::size_t position, std::size_t count) {
    // Short text ends here, so parse can ask for every field without checking the length first.
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t index = position; index < position + count; ++index) {
        const char character = text[index];
        if (character < '0' || character > '9') {
            return std::nullopt;
        }
        // Builds the number from the left: "26" gives 2, then 2 * 10 + 6 = 26. parse asks for at
        // most four digits, so int cannot overflow.
        value = value * 10 + (character - '0');
    }
    return value;
}

bool hasCharacterAt(std::string_view text, std::size_t position, char expected) {
    return position < text.size() && text[position] == expected;
}

} // namespace

std::string format(TimePoint time) {
    const auto nanosecondsSinceEpoch = time_point_cast<nanoseconds>(time);
    // floor rounds towards the past, which keeps intoDay non-negative before 1970. One nanosecond
    // before the epoch becomes 1969-12-31 and 23:59:59.999999999.
    const sys_days day = floor<days>(nanosecondsSinceEpoch);
    const year_month_day date(day);
    const nanoseconds intoDay = nanosecondsSinceEpoch - day;
    const hh_mm_ss<nanoseconds> clock(intoDay);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%09lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()),
                  static_cast<long long>(clock.subseconds().count()));
    return text;
}

std::optional<TimePoint> parse(std::string_view text) {
    const std::optional<int> yearValue = digitsAt(text, 0, 4);
    const std::optional<int> monthValue = digitsAt(text, 5, 2);
    const std::optional<int> dayValue = digitsAt(text, 8, 2);
    const std::optional<int> hourValue = digitsAt(text, 11, 2);
    const std::optional<int> minuteValue = digitsAt(text, 14, 2);
    const std::optional<int> secondValue = digitsAt(text, 17, 2);
    if (!yearValue || !monthValue || !dayValue || !hourValue || !minuteValue || !secondValue ||
        !hasCharacterAt(text, 4, '-') || !hasCharacterAt(text, 7, '-') ||
        !hasCharacterAt(text, 10, 'T') || !hasCharacterAt(text, 13, ':') ||
        !hasCharacterAt(text, 16, ':')) {
        return std::nullopt;
    }
    std::size_t position = 19;
    std::int64_t fraction = 0;
    // Offset 19 is the first character after the seconds. Without a "." the fraction stays 0 and
    // the "Z" is expected right here.
    if (hasCharacterAt(text, position, '.')) {
        ++position;
        std::size_t fractionDigits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            if (++fractionDigits > 9) {
                return std::nullopt;
            }
            fraction = fraction * 10 + (text[position] - '0');
            ++position;
        }
        if (fractionDigits == 0) {
            return std::nullopt;
        }
        // Scales the fraction to nanoseconds: ".5" is read as 5 and multiplied by ten eight times,
        // giving 500000000.
        for (std::size_t scale = fractionDigits; scale < 9; ++scale) {
            fraction *= 10;
        }
    }
    // The length test comes first, so text[position] is read only when exactly one character is
    // left. Anything after the "Z" is refused.
    if (position + 1 != text.size() || text[position] != 'Z') {
        return std::nullopt;
    }
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    // ok() knows month lengths and leap years, so 2023-02-29 is refused. A leap second written as
    // 60 is refused too.
    if (!date.ok() || *hourValue > 23 || *minuteValue > 59 || *secondValue > 59) {
        return std::nullopt;
    }
    const std::int64_t seconds =
        static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86400 +
        *hourValue * 3600 + *minuteValue * 60 + *secondValue;
    // Nanoseconds in 64 bits reach about 292 years either side of 1970.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    // The limit is 9223372035 seconds. The one second taken off leaves room for the fraction, so
    // the multiplication and addition below cannot overflow.
    if (seconds > limit || seconds < -limit) {
        return std::nullopt;
    }
    const nanoseconds sinceEpoch{seconds * 1'000'000'000 + fraction};
    return TimePoint(duration_cast<TimePoint::duration>(sinceEpoch));
}

} // namespace kestrune::Iso8601Timestamp
