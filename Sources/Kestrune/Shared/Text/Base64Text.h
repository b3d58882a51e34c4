#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Base64 as the package reads it from parameter files.
namespace kestrune::Base64Text {

// The bytes of standard Base64 text, any character outside the alphabet
// and "=" (line breaks, spaces, …) left out first. Nothing when what
// remains is not whole groups of four with at most two "=" at the very end.
std::optional<std::vector<std::uint8_t>> decodeIgnoringUnknownCharacters(std::string_view text);

} // namespace kestrune::Base64Text
