/*
 * Brings text into the form the tokenizer gets and picks how many frames follow the end of speech.
 * normalizeText() runs the steps in order, with asSentence() only for chunks that start a
 * sentence. The chunking code also uses rewriteQuotes() and words(), so changing either can move
 * the places where text is cut. Rewriting quotes twice is harmless, as no replacement is itself a
 * target.
 */
#include "PocketTtsTextNormalization.h"

#include "Kestrune/Shared/Text/StringUtils.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "PocketTtsConstants.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace kestrune::PocketTtsSynthesizer {

namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// In the order they apply.
constexpr std::array quoteReplacements{
    Replacement{"\u2018", "'"},
    Replacement{"\u2019", "'"},
    Replacement{"\u201C", "\""},
    Replacement{"\u201D", "\""},
};
// Once the no-break spaces are U+0020, words() splits at them.
constexpr std::array frenchReplacements{
    Replacement{"\u00AB", "\""},
    Replacement{"\u00BB", "\""},
    Replacement{"\u00A0", " "},
    Replacement{"\u202F", " "},
};

constexpr std::string_view shortTextPadding = "        ";

void replaceAll(std::string& text, std::string_view target, std::string_view replacement) {
    text = StringUtils::replacingOccurrences(text, target, replacement);
}

// Every run of regular-expression white space (\s) as one U+0020.
std::string collapsingWhiteSpace(const std::string& text) {
    static const UnicodeText::Regex whiteSpaceRun("\\s+");
    return whiteSpaceRun.replacingMatches(text, " ");
}

bool isTrailingClausePunctuation(char character) {
    return character == ',' || character == ';' || character == ':';
}

bool isSentenceTerminator(char character) {
    return character == '.' || character == '!' || character == '?';
}

// A sentence start: no trailing clause punctuation, a capital first letter
// and final punctuation.
std::string asSentence(std::string text) {
    // Removing single bytes cannot break a UTF-8 character, since these marks are ASCII. The trim
    // comes afterwards because "well ;" leaves "well " behind.
    while (!text.empty() && isTrailingClausePunctuation(text.back())) {
        text.pop_back();
    }
    text = UnicodeText::trimmed(text, UnicodeText::isBlank);
    const std::u32string scalars = UnicodeText::scalars(text);
    if (!scalars.empty() && UnicodeText::isAlphabetic(scalars.front())) {
        const std::string first = UnicodeText::graphemeClusters(text).front();
        // The rest is taken from the old character's byte length, because the capital may take a
        // different number of bytes.
        text = UnicodeText::uppercased(first) + text.substr(first.size());
    }
    // Text emptied by the steps above, such as a lone ",", stays empty and gets no period.
    if (!text.empty() && !isSentenceTerminator(text.back())) {
        text += '.';
    }
    return text;
}

} // namespace

std::string rewriteQuotes(std::string_view text, PocketTtsLanguage language) {
    std::string result(text);
    for (const auto& [target, replacement] : quoteReplacements) {
        replaceAll(result, target, replacement);
    }
    if (language == PocketTtsLanguage::french24L) {
        for (const auto& [target, replacement] : frenchReplacements) {
            replaceAll(result, target, replacement);
        }
    }
    return result;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no space left, find() returns npos and min() turns it into the text's end, so the
        // last word is taken and the loop stops. In "a  b" the second space starts an empty piece,
        // which is skipped.
        const std::size_t space = std::min(text.find(' ', start), text.size());
        if (space > start) {
            result.emplace_back(text.substr(start, space - start));
        }
        start = space + 1;
    }
    return result;
}

NormalizedText normalizeText(std::string_view text, bool isMidSentence,
                             PocketTtsLanguage language) {
    // Quotes are rewritten before collapsing, so a French no-break space next to a plain one ends
    // up as a single space.
    std::string normalized = collapsingWhiteSpace(
        rewriteQuotes(UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline), language));
    if (!isMidSentence) {
        normalized = asSentence(std::move(normalized));
    }
    const auto wordCount = static_cast<std::int64_t>(words(normalized).size());
    if (!isMidSentence && wordCount < PocketTtsConstants::shortTextWordThreshold) {
        // The padding goes on last, since trimming or collapsing would remove it. "hello there"
        // becomes "Hello there.", two words, and is padded; an empty sentence start gives the
        // padding alone.
        return {std::string(shortTextPadding) + normalized, PocketTtsConstants::shortTextPadFrames};
    }
    return {std::move(normalized), PocketTtsConstants::longTextExtraFrames};
}

} // namespace kestrune::PocketTtsSynthesizer
