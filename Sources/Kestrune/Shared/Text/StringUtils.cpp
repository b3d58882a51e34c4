#include "StringUtils.h"

#include "UnicodeText.h"

#include <string>

namespace kestrune::StringUtils {

namespace {

std::vector<std::string> normalizedCharacters(std::string_view text) {
    std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    for (std::string& character : characters) {
        character = UnicodeText::normalizedNFC(character);
    }
    return characters;
}

} // namespace

std::size_t levenshteinDistance(std::string_view first, std::string_view second) {
    return levenshteinDistance(normalizedCharacters(first), normalizedCharacters(second));
}

} // namespace kestrune::StringUtils
