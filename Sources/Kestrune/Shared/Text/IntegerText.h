#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Integers read from texts the package stores or is handed.
namespace kestrune::IntegerText {

// The value of a text that is exactly an optional "+" or "-" followed by one
// or more ASCII digits ("+12", "-3", "07"), when it fits a signed 64-bit
// integer; nothing for anything else ("", "7a", "+", " 7", "+-3").
std::optional<std::int64_t> signedDecimal(std::string_view text);

} // namespace kestrune::IntegerText
