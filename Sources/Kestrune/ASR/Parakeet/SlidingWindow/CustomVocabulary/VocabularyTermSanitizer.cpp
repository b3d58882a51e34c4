/*
 * Cleans a vocabulary text and collects warnings by running a chain of scalar tests over it. The
 * control and format test comes first, on the raw text, since it alone decides whether the text is
 * rewritten. The diacritic, digit and unusual tests then judge the rewritten text, so a removed
 * tab is not reported a second time as unusual.
 */
#include "VocabularyTermSanitizer.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {
namespace {

bool isControlOrFormat(char32_t scalar) {
    const std::string_view category = UnicodeText::generalCategory(scalar);
    return category == "Cc" || category == "Cf";
}

bool isNewline(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool isDecimalDigit(char32_t scalar) {
    return UnicodeText::generalCategory(scalar) == "Nd";
}

// Decimal digits do not count as usual, so "mp3" gets both the number warning and the unusual one.
bool isUsual(char32_t scalar) {
    const std::string_view category = UnicodeText::generalCategory(scalar);
    return category.starts_with('L') || category.starts_with('M') || UnicodeText::isBlank(scalar) ||
           scalar == U'-' || scalar == U'\'';
}

bool containsAny(std::string_view text, bool (*matches)(char32_t)) {
    return !UnicodeText::everyScalar(text, [matches](char32_t scalar) { return !matches(scalar); });
}

// The text without its line breaks and white space, the plain space kept;
// judged by the first scalar of each user-perceived character.
std::string withoutBreaksAndBlanks(std::string_view text) {
    std::string kept;
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        // A CR LF pair is one cluster, so it is judged by its CR and dropped whole.
        const char32_t first = UnicodeText::scalars(character).front();
        if (character == " " || (!isNewline(first) && !UnicodeText::isWhiteSpace(first))) {
            kept += character;
        }
    }
    return kept;
}

} // namespace

SanitizedVocabularyTerm sanitizeVocabularyTerm(std::string_view text) {
    SanitizedVocabularyTerm result{std::string(text), {}};
    // A no-break space is neither Cc nor Cf, so a text with no other odd scalar keeps it.
    if (containsAny(text, isControlOrFormat)) {
        result.warnings.emplace_back("contains control characters");
        result.sanitized = withoutBreaksAndBlanks(text);
    }
    const std::string& sanitized = result.sanitized;
    if (UnicodeText::diacriticFolded(sanitized) != UnicodeText::normalizedNFC(sanitized)) {
        result.warnings.emplace_back("contains diacritics - consider adding ASCII alias");
    }
    if (containsAny(sanitized, isDecimalDigit)) {
        result.warnings.emplace_back("contains numbers");
    }
    if (containsAny(sanitized, [](char32_t scalar) { return !isUsual(scalar); })) {
        result.warnings.emplace_back("contains unusual characters");
    }
    return result;
}

} // namespace kestrune
