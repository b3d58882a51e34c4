/*
 * Supplies the text versions of edit distance and literal replacement. The distance first cuts
 * each text into characters and then runs the header's template on the two lists.
 */
#include "StringUtils.h"

#include "UnicodeText.h"

#include <string>

namespace kestrune::StringUtils {

namespace {

std::vector<std::string> normalizedCharacters(std::string_view text) {
    std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    for (std::string& character : characters) {
        // Without this, "é" as one scalar and as "e" plus U+0301 would count as one substitution.
        character = UnicodeText::normalizedNFC(character);
    }
    return characters;
}

} // namespace

std::size_t levenshteinDistance(std::string_view first, std::string_view second) {
    return levenshteinDistance(normalizedCharacters(first), normalizedCharacters(second));
}

std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement) {
    // An empty target would be found at the cursor forever, so the loop would never end.
    if (target.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t cursor = 0;
    for (std::size_t found = text.find(target); found != std::string_view::npos;
         found = text.find(target, cursor)) {
        result.append(text.substr(cursor, found - cursor));
        result.append(replacement);
        cursor = found + target.size();
    }
    result.append(text.substr(cursor));
    return result;
}

} // namespace kestrune::StringUtils
