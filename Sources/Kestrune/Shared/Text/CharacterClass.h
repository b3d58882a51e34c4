#pragma once

#include <string_view>

// Classes of one user-perceived character, decided by its first scalar.
namespace kestrune::CharacterClass {

// The first scalar has the Alphabetic property.
bool isLetter(std::string_view character);
// The first scalar has a numeric type (decimal, digit or numeric).
bool isNumber(std::string_view character);
// The first scalar has the White_Space property.
bool isWhitespace(std::string_view character);

} // namespace kestrune::CharacterClass
