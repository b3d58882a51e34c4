/*
 * Splits a written pinyin syllable into plain base letters and a tone number, for either of two
 * spellings. Both methods walk the text by grapheme cluster and compare in composed form, so a
 * letter followed by a combining mark is treated like its precomposed twin. The tone-mark form
 * accepts any text and passes unknown characters through, while the digit form rejects whatever
 * does not fit.
 */
#include "MandarinPinyinNormalizer.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

// A marked character's base letter and tone; tone 0 marks no tone.
struct ToneMark {
    char base;
    int tone;
};

// The keys are precomposed lower-case letters, so a lookup must go through comparable() first. A
// marked capital is not in the table and keeps its mark in the base.
const std::unordered_map<std::string, ToneMark>& toneMarks() {
    static const std::unordered_map<std::string, ToneMark> table{
        {"\u0101", {'a', 1}}, {"\u00e1", {'a', 2}}, {"\u01ce", {'a', 3}}, {"\u00e0", {'a', 4}},
        {"\u0113", {'e', 1}}, {"\u00e9", {'e', 2}}, {"\u011b", {'e', 3}}, {"\u00e8", {'e', 4}},
        {"\u012b", {'i', 1}}, {"\u00ed", {'i', 2}}, {"\u01d0", {'i', 3}}, {"\u00ec", {'i', 4}},
        {"\u014d", {'o', 1}}, {"\u00f3", {'o', 2}}, {"\u01d2", {'o', 3}}, {"\u00f2", {'o', 4}},
        {"\u016b", {'u', 1}}, {"\u00fa", {'u', 2}}, {"\u01d4", {'u', 3}}, {"\u00f9", {'u', 4}},
        {"\u01d6", {'v', 1}}, {"\u01d8", {'v', 2}}, {"\u01da", {'v', 3}}, {"\u01dc", {'v', 4}},
        {"\u00fc", {'v', 0}}, {"\u0144", {'n', 2}}, {"\u0148", {'n', 3}}, {"\u01f9", {'n', 4}},
        {"\u1e3f", {'m', 2}},
    };
    return table;
}

// A character (grapheme cluster) compared as a reader sees it: a letter with
// a combining mark equals the precomposed letter.
std::string comparable(const std::string& character) {
    return UnicodeText::normalizedNFC(character);
}

} // namespace

MandarinPinyinNormalizer::Syllable MandarinPinyinNormalizer::normalize(std::string_view text) {
    Syllable syllable;
    for (const std::string& character : UnicodeText::graphemeClusters(text)) {
        const auto mark = toneMarks().find(comparable(character));
        if (mark == toneMarks().end()) {
            syllable.base += character;
            continue;
        }
        syllable.base += mark->second.base;
        // A plain ü becomes "v" without touching the tone: "lü" gives "lv" with the default 5,
        // "lǜ" gives "lv" with 4.
        if (mark->second.tone != 0) {
            syllable.tone = mark->second.tone;
        }
    }
    return syllable;
}

std::optional<MandarinPinyinNormalizer::Syllable>
MandarinPinyinNormalizer::parseDigitForm(std::string_view text) {
    std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    if (characters.empty()) {
        return std::nullopt;
    }
    const std::string& last = characters.back();
    // The size test comes first because a cluster may be several bytes long, such as a digit
    // carrying a combining mark.
    if (last.size() != 1 || last[0] < '1' || last[0] > '5') {
        return std::nullopt;
    }
    // The tone must be read before pop_back, which destroys the string that last refers to.
    const int tone = last[0] - '0';
    characters.pop_back();
    std::string rest;
    for (const std::string& character : characters) {
        rest += character;
    }
    const std::string lowered = UnicodeText::lowercased(rest);
    // A lone digit such as "3" has no letters and ends here.
    if (lowered.empty()) {
        return std::nullopt;
    }
    Syllable syllable{{}, tone, false};
    for (const std::string& character : UnicodeText::graphemeClusters(lowered)) {
        // "LÜ4" is lowered to "lü" and gives "lv" with tone 4. A letter that still carries a tone
        // mark, as in "nǐ3", matches neither branch and rejects the whole text.
        if (comparable(character) == "\u00fc") {
            syllable.base += 'v';
        } else if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z') {
            syllable.base += character;
        } else {
            return std::nullopt;
        }
    }
    return syllable;
}

} // namespace kestrune
