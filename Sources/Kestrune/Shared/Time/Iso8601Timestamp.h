#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Points in time as ISO 8601 texts in UTC with nanoseconds, the form the
// package stores dates in, so a stored time reads back exactly.
namespace kestrune::Iso8601Timestamp {

using TimePoint = std::chrono::system_clock::time_point;

// "2026-12-17T05:26:22.123456789Z": always nine fraction digits.
std::string format(TimePoint time);

// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction of one to nine digits
// and a closing "Z". Nothing for any other text, an impossible date or time,
// or a time outside what TimePoint can hold.
std::optional<TimePoint> parse(std::string_view text);

} // namespace kestrune::Iso8601Timestamp
