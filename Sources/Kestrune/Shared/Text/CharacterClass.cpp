#include "CharacterClass.h"

#include "UnicodeText.h"

#include <optional>

namespace kestrune::CharacterClass {

namespace {

std::optional<char32_t> firstScalar(std::string_view character) {
    const std::u32string scalars = UnicodeText::scalars(character);
    if (scalars.empty()) {
        return std::nullopt;
    }
    return scalars.front();
}

} // namespace

bool isLetter(std::string_view character) {
    const std::optional<char32_t> scalar = firstScalar(character);
    return scalar && UnicodeText::isAlphabetic(*scalar);
}

bool isNumber(std::string_view character) {
    const std::optional<char32_t> scalar = firstScalar(character);
    return scalar && UnicodeText::numericType(*scalar).has_value();
}

bool isWhitespace(std::string_view character) {
    const std::optional<char32_t> scalar = firstScalar(character);
    return scalar && UnicodeText::isWhiteSpace(*scalar);
}

} // namespace kestrune::CharacterClass
