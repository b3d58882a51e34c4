#pragma once

#include <algorithm>
#include <array>

namespace kestrune {

// Characters that belong to a word when words are counted: the apostrophe,
// the modifier letter apostrophe, the single high-reversed-9 quotation mark,
// the reversed prime and the prime (not the right single quotation mark).
inline constexpr std::array<char32_t, 5> phoneticApostropheCharacters{
    U'\u0027', U'\u02BC', U'\u201B', U'\u2035', U'\u2032'};

inline constexpr bool isPhoneticApostrophe(char32_t scalar) {
    return std::ranges::find(phoneticApostropheCharacters, scalar) !=
           phoneticApostropheCharacters.end();
}

} // namespace kestrune
